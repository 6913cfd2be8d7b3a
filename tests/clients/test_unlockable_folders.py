"""A folder whose lock file can never be made is answered at once, while a lock that somebody holds is waited for. A
listing that cannot be read is answered 503, never as an empty folder, which a client would take for one whose items
were all deleted."""
import contextlib
import subprocess
import threading
import time

import pytest

from host import JO
from test_dav_files import MESSAGE_LIST

CALENDAR = f"/dav/calendars/user/{JO}/Calendar/"
BOOK = f"/dav/addressbooks/user/{JO}/Contacts/"
INBOX = f"/tqhttpmail/data/{JO}/folders/Inbox/"
EVENT = ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VEVENT\r\nUID:u-1\r\nDTSTAMP:20250101T000000Z\r\n"
         "DTSTART:20250101T100000Z\r\nSUMMARY:Lunch\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
CARD = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:c-1\r\nFN:Al\r\nN:;Al;;;\r\nEND:VCARD\r\n"
QUERY = '<C:addressbook-query xmlns:C="urn:ietf:params:xml:ns:carddav"/>'
MAIL = "From: al@example.test\r\nTo: jo@example.test\r\nSubject: Kept\r\n\r\nKept\r\n"
SOON = 2  # seconds


@contextlib.contextmanager
def directory_at_lock_path(folder):
    (folder / "_index.blk").mkdir()
    yield
    (folder / "_index.blk").rmdir()


@contextlib.contextmanager
def read_only(folder):
    """The folder as a read-only mount of itself; skipped where this system may not mount."""
    if subprocess.run(["mount", "--bind", folder, folder], capture_output=True).returncode:
        pytest.skip("mounting needs root")
    try:
        subprocess.run(["mount", "-o", "remount,bind,ro", folder, folder], check=True, capture_output=True)
        yield
    finally:
        subprocess.run(["umount", folder], check=True)


def timed(host, method, path, body=None, headers=None):
    started = time.monotonic()
    answer = host.request(method, path, body, headers)
    return answer.status, time.monotonic() - started


@pytest.mark.parametrize("refuse", [directory_at_lock_path, read_only])
def test_a_folder_that_refuses_its_lock_file_answers_at_once(host, refuse):
    host.deliver(MAIL)
    assert host.request("PROPFIND", INBOX, MESSAGE_LIST, {"Depth": "1"}).status == 207
    for folder, requests in [
        ("Calendar", [("PROPFIND", CALENDAR, None, {"Depth": "1"}, 503), ("PUT", CALENDAR + "e.ics", EVENT, {}, 500)]),
        ("Contacts", [("REPORT", BOOK, QUERY, {}, 503), ("PUT", BOOK + "c.vcf", CARD, {}, 500)]),
        ("Inbox", [("PROPFIND", INBOX, MESSAGE_LIST, {"Depth": "1"}, 207)]),
    ]:
        (host.mailbox() / folder / "_CHANGE.DTY").write_text("changed")  # so that even a read wants the lock
        with refuse(host.mailbox() / folder):
            for method, path, body, headers, expected in requests:
                assert timed(host, method, path, body, headers) == (expected, pytest.approx(0, abs=SOON)), folder
                if expected == 503:
                    assert host.request(method, path, body, headers).headers["Retry-After"] == "1"

    # A file dropped into the file area makes even a listing want the lock; a folder that is there is never 409. An
    # upload writes its own file before it asks for the lock, which a folder that takes no file refuses first.
    area = host.file_area()
    area.mkdir(parents=True, exist_ok=True)
    (area / "dropped.bin").write_bytes(b"x")
    upload = 500 if refuse is read_only else 503
    with refuse(area):
        for method, path, body, headers, expected in [("PROPFIND", "/MyFiles/", None, {"Depth": "1"}, 503),
                                                      ("PUT", "/MyFiles/new.txt", b"x", {}, upload)]:
            assert timed(host, method, path, body, headers) == (expected, pytest.approx(0, abs=SOON)), method


def test_a_held_lock_is_still_waited_for(host):
    folder = host.mailbox() / "Calendar"
    assert host.request("PROPFIND", CALENDAR, headers={"Depth": "1"}).status == 207
    (folder / "_CHANGE.DTY").write_text("changed")
    lock = folder / "_index.blk"
    lock.write_text("")  # another program's lock, which it removes after a while
    threading.Timer(SOON + 1, lock.unlink).start()
    status, seconds = timed(host, "PUT", CALENDAR + "e.ics", EVENT)
    assert status == 201 and seconds > SOON


MULTIGET = ('<{0}:{1} xmlns:D="DAV:" xmlns:{0}="urn:ietf:params:xml:ns:{2}"><D:prop><D:getetag/></D:prop>'
            '<D:href>{3}</D:href></{0}:{1}>')


@pytest.mark.parametrize("folder, item, text, multiget", [
    ("Calendar", CALENDAR + "e.ics", EVENT, MULTIGET.format("C", "calendar-multiget", "caldav", CALENDAR + "e.ics")),
    ("Contacts", BOOK + "c.vcf", CARD, MULTIGET.format("V", "addressbook-multiget", "carddav", BOOK + "c.vcf")),
])
def test_an_item_of_a_folder_that_cannot_be_read_is_not_answered_as_gone(host, folder, item, text, multiget):
    """A client deletes its copy of an item that a multiget, a PROPFIND or a GET answers 404 for, and takes a DELETE
    answered so for done; a card that a MOVE or COPY cannot find now is not the server's failure either."""
    assert host.request("PUT", item, text).status == 201
    collection = item.rsplit("/", 1)[0] + "/"
    (host.mailbox() / folder / "_CHANGE.DTY").write_text("changed")
    with directory_at_lock_path(host.mailbox() / folder):
        # A card moves to another name; the whole calendar is one GET.
        own = ([(method, item, None, {"Destination": collection + "moved" + item[-4:]}) for method in ("MOVE", "COPY")]
               if folder == "Contacts" else [("GET", collection, None, {})])
        for method, path, body, headers in [("REPORT", collection, multiget, {"Depth": "1"}),
                                            ("PROPFIND", item, None, {"Depth": "0"}), ("GET", item, None, {}),
                                            ("DELETE", item, None, {})] + own:
            answer = host.request(method, path, body, headers)
            assert (answer.status, answer.headers["Retry-After"]) == (503, "1"), method
    assert host.request("REPORT", collection, multiget, {"Depth": "1"}).status == 207
    assert host.request("GET", item).status == 200
    assert host.request("GET", collection).status == 200 or folder == "Contacts"
