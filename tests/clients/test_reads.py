"""Reads are reads: a run of them leaves a folder's files as they were, whoever holds its lock, and a file put into
the folder behind the server's back is found by the next read."""
import concurrent.futures
import contextlib
import shutil
import urllib.parse
import xml.etree.ElementTree as ElementTree

import pytest

from activesync import Collection, Device, sync, sync_until_done
from host import INDEX_FORMS, JO

FILES = "/MyFiles/Docs/"
CALENDAR = f"/dav/calendars/user/{JO}/Calendar/"
TASKS = f"/dav/calendars/user/{JO}/Tasks/"
BOOK = f"/dav/addressbooks/user/{JO}/Contacts/"
INBOX = f"/tqhttpmail/data/{JO}/folders/Inbox/"
DAV = "{DAV:}"


def calendar_object(component, uid):
    return (f"BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:{component}\r\nUID:{uid}\r\n"
            f"DTSTAMP:20250101T000000Z\r\nDTSTART:20250101T100000Z\r\nSUMMARY:{uid}\r\nEND:{component}\r\n"
            "END:VCALENDAR\r\n")


CARD = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:c-1\r\nFN:Al\r\nN:;Al;;;\r\nEND:VCARD\r\n"
MAIL = "From: al@example.test\r\nTo: jo@example.test\r\nSubject: Kept\r\n\r\nKept\r\n"
CALENDAR_QUERY = ('<C:calendar-query xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav"><D:prop><D:getetag/>'
                  '</D:prop><C:filter><C:comp-filter name="VCALENDAR"/></C:filter></C:calendar-query>')
TASK_QUERY = CALENDAR_QUERY.replace('name="VCALENDAR"/>', 'name="VCALENDAR"><C:comp-filter name="VTODO"/>'
                                    "</C:comp-filter>")
CARD_QUERY = '<C:addressbook-query xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:carddav"/>'
MESSAGE_LIST = ('<?xml version="1.0"?><D:propfind xmlns:D="DAV:" xmlns:m="urn:schemas:mailheader:">'
                "<D:prop><m:subject/></D:prop></D:propfind>")
DEPTH_1 = {"Depth": "1"}

# For each kind of folder: the write that fills it, where it lies, and the reads that a client makes of it. A GET of a
# collection stands for a GET of each item that it lists.
KINDS = {
    "files": (("PUT", FILES + "a%20b.txt", "one kilobyte " * 80), ("FILEROOT", "Docs"),
              [("GET", FILES + "a%20b.txt", None, {}, 200), ("HEAD", FILES + "a%20b.txt", None, {}, 200),
               ("PROPFIND", FILES, None, DEPTH_1, 207)]),
    "calendar": (("PUT", CALENDAR + "e.ics", calendar_object("VEVENT", "e-1")), ("MAILROOT", "Calendar"),
                 [("GET", CALENDAR, None, {}, 200), ("PROPFIND", CALENDAR, None, DEPTH_1, 207),
                  ("REPORT", CALENDAR, CALENDAR_QUERY, DEPTH_1, 207)]),
    "tasks": (("PUT", TASKS + "t.ics", calendar_object("VTODO", "t-1")), ("MAILROOT", "Tasks"),
              [("PROPFIND", TASKS, None, DEPTH_1, 207),
               ("REPORT", TASKS, TASK_QUERY, DEPTH_1, 207)]),
    "contacts": (("PUT", BOOK + "c.vcf", CARD), ("MAILROOT", "Contacts"),
                 [("GET", BOOK, None, {}, 200), ("PROPFIND", BOOK, None, DEPTH_1, 207),
                  ("REPORT", BOOK, CARD_QUERY, DEPTH_1, 207)]),
    "mail": (None, ("MAILROOT", "Inbox"),
             [("GET", INBOX, None, {}, 200), ("PROPFIND", INBOX, MESSAGE_LIST, DEPTH_1, 207)]),
}


@pytest.fixture(params=INDEX_FORMS)
def files(start_host, request):
    """A host with the file area, saving its indexes whole or rewriting them in place."""
    host = start_host(settings=INDEX_FORMS[request.param], service={"File Root Enabled": 1})
    assert host.request("MKCOL", FILES).status == 201
    return host


def folder_of(host, area, name):
    postoffice = JO.split("@")[1]
    return host.data / "Postoffices" / postoffice / area / JO.split("@")[0] / name


def files_of(folder):
    """Every file of the folder with its bytes and its time to the nanosecond."""
    return {file.name: (file.read_bytes(), file.stat().st_mtime_ns) for file in folder.iterdir() if file.is_file()}


def fill(host, kind):
    write, place, reads = KINDS[kind]
    if write:
        method, path, body = write
        assert host.request(method, path, body).status in (201, 204), kind
    else:
        host.deliver(MAIL)
    collections = {path for method, path, *_ in reads if method == "GET" and path.endswith("/")}
    items = [("GET", href, None, {}, 200) for path in collections for href in hrefs(host, path)]
    return folder_of(host, *place), [read for read in reads if read[1] not in collections or read[0] != "GET"] + items


def read_all(host, reads, kind):
    for method, path, body, headers, expected in reads:
        assert host.request(method, path, body, headers).status == expected, (kind, method, path)


@contextlib.contextmanager
def held_lock(folder):
    """Another program's lock file, as it lies while that program writes the index."""
    lock = folder / "_index.blk"
    lock.write_text("")
    try:
        yield
    finally:
        lock.unlink()


@pytest.mark.parametrize("kind", KINDS)
def test_reads_leave_every_file_of_the_folder_as_it_was(files, kind):
    folder, reads = fill(files, kind)
    read_all(files, reads, kind)  # the first read after a write may bring the index up to date, once
    before = files_of(folder)
    for _ in range(3):
        read_all(files, reads, kind)
    assert files_of(folder) == before, kind

    # Reads need no lock, so one that another program holds keeps none of them waiting, even many at once.
    with held_lock(folder), concurrent.futures.ThreadPoolExecutor(8) as pool:
        for outcome in [pool.submit(read_all, files, reads, kind) for _ in range(16)]:
            outcome.result(timeout=10)
        held = files_of(folder)
    del held["_index.blk"]
    assert held == before, kind


def hrefs(host, path):
    """Those of the items that a PROPFIND of the collection lists."""
    answer = host.request("PROPFIND", path, MESSAGE_LIST, DEPTH_1)
    assert answer.status == 207
    listed = [element.text for element in ElementTree.fromstring(answer.body).iter(DAV + "href")]
    return sorted(urllib.parse.urlsplit(href).path for href in listed if not href.endswith("/"))


def listed_names(host, path):
    return [href.rsplit("/", 1)[1] for href in hrefs(host, path)]


def test_a_file_dropped_into_the_file_area_behind_its_back_is_found_once(files):
    folder, reads = fill(files, "files")
    read_all(files, reads, "files")
    [item] = folder.glob("*.MAI")
    dropped = item.read_bytes().replace(b"a_b.txt", b"dropped.txt")
    (folder / ("0" * 32 + ".MAI")).write_bytes(dropped)

    assert listed_names(files, FILES) == ["a%20b.txt", "dropped.txt"]
    answer = files.request("GET", FILES + "dropped.txt")
    assert (answer.headers["Content-Type"], answer.body) == ("text/plain", b"one kilobyte " * 80)
    settled = files_of(folder)
    read_all(files, reads, "files")
    assert listed_names(files, FILES) == ["a%20b.txt", "dropped.txt"]
    assert files_of(folder) == settled

    # Rewritten in place to the same length, it is served as it is now, type and all.
    (folder / ("0" * 32 + ".MAI")).write_bytes(dropped.replace(b"text/plain", b"image/jpeg"))
    answer = files.request("GET", FILES + "dropped.txt")
    assert (answer.headers["Content-Type"], answer.body) == ("image/jpeg", b"one kilobyte " * 80)

    (folder / ("0" * 32 + ".MAI")).unlink()
    assert listed_names(files, FILES) == ["a%20b.txt"]
    assert files.request("GET", FILES + "dropped.txt").status == 404


def test_an_event_that_another_program_flags_is_found_once(files):
    folder, reads = fill(files, "calendar")
    read_all(files, reads, "calendar")
    [item] = [file for file in folder.iterdir() if not file.name.startswith("_")]
    shutil.copy(item, folder / ("0" * 32 + item.suffix))
    (folder / "_CHANGE.DTY").write_text("changed")

    found = files.request("REPORT", CALENDAR, CALENDAR_QUERY, DEPTH_1)
    assert len(list(ElementTree.fromstring(found.body).iter(DAV + "getetag"))) == 2
    settled = files_of(folder)
    read_all(files, reads, "calendar")
    assert files_of(folder) == settled


def test_a_sync_without_news_writes_nothing_in_the_folder(files):
    for n in range(3):
        files.deliver(MAIL.replace("Kept", f"Kept {n}"))
    device = Device(files)
    device.folder_sync()
    inbox = Collection("Inbox")
    sync(device, inbox)
    sync_until_done(device, inbox)
    folder = folder_of(files, "MAILROOT", "Inbox")
    before = files_of(folder)
    with held_lock(folder):
        assert sync(device, inbox) is None
    assert files_of(folder) == before


DROPPED = ("Subject: =?UTF-8?Q?dropped.txt?=\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: base64\r\n\r\n"
           "ZHJvcHBlZA==")

# Each write of the file area, after "a.txt" was put into Docs and "Other" made beside it, with the names that Docs
# then lists.
FILE_WRITES = {
    "new file": (("PUT", FILES + "b.txt", "bee", None), ["a.txt", "b.txt"]),
    "replacing put": (("PUT", FILES + "a.txt", "longer than before", None), ["a.txt"]),
    "rename": (("MOVE", FILES + "a.txt", None, "/MyFiles/Docs/c.txt"), ["c.txt"]),
    "move away": (("MOVE", FILES + "a.txt", None, "/MyFiles/Other/a.txt"), []),
    "move in": (("MOVE", "/MyFiles/Other/o.txt", None, "/MyFiles/Docs/o.txt"), ["a.txt", "o.txt"]),
    "delete": (("DELETE", FILES + "a.txt", None, None), []),
    "new folder": (("MKCOL", FILES + "Sub/", None, None), ["a.txt"]),
}


@pytest.mark.parametrize("write", FILE_WRITES)
def test_a_write_of_the_file_area_leaves_nothing_for_a_read_to_redo_nor_hides_a_file_dropped_after_it(
        files, start_host, write):
    assert files.request("PUT", FILES + "a.txt", "ay").status == 201
    assert files.request("MKCOL", "/MyFiles/Other/").status == 201
    assert files.request("PUT", "/MyFiles/Other/o.txt", "oh").status == 201
    folder = folder_of(files, "FILEROOT", "Docs")
    listed_names(files, FILES)
    listed_names(files, "/MyFiles/Other/")

    (method, path, body, destination), names = FILE_WRITES[write]
    headers = {"Destination": files.url + destination} if destination else {}
    assert files.request(method, path, body, headers).status in (201, 204), write
    # The write brought the index up to date itself: the reads after it find nothing to rescan.
    written = files_of(folder)
    assert listed_names(files, FILES) == names
    assert files_of(folder) == written, write
    # Another host sees the write at once.
    other = start_host(mailboxes=())
    assert listed_names(other, FILES) == names

    (folder / ("0" * 32 + ".MAI")).write_text(DROPPED)
    assert listed_names(files, FILES) == sorted(names + ["dropped.txt"]), write
