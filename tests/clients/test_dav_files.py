"""The file area with rclone, cadaver and litmus, and HTTPMail as a mail client speaks it, against the real host."""
import concurrent.futures
import hashlib
import os
import re
import socket
import subprocess
import time
import urllib.parse
import xml.etree.ElementTree as ElementTree

import pytest

from host import JO, PASSWORD, PATIENCE, Host, basic, wait_for
from shares import AL
from test_failing_writes import full

FILES = "/MyFiles/"
FOLDERS = f"/tqhttpmail/data/{JO}/folders/"
DAV = "{DAV:}"
HM = "{urn:schemas:httpmail:}"
MESSAGE = "From: al@example.test\r\nTo: jo@example.test\r\nSubject: Lunch & <more>\r\n\r\nAt noon?\r\n"
AL_MESSAGE = "From: eve@example.test\r\nTo: al@example.test\r\nSubject: For al only\r\n\r\nSecret of al\r\n"
FOLDER_LIST = ('<?xml version="1.0"?><D:propfind xmlns:D="DAV:" xmlns:hm="urn:schemas:httpmail:">'
               "<D:prop><D:displayname/><hm:unreadcount/></D:prop></D:propfind>")
MESSAGE_LIST = ('<?xml version="1.0"?><D:propfind xmlns:D="DAV:" xmlns:hm="urn:schemas:httpmail:" '
                'xmlns:m="urn:schemas:mailheader:"><D:prop><m:subject/><hm:read/></D:prop></D:propfind>')

# What litmus reports that the file area answers on purpose, by group and test.
LITMUS_EXPECTED = {
    ("basic", "delete_null"): "DELETE of nothing answers 204",
    ("basic", "mkcol_again"): "MKCOL of an existing folder answers 201",
    ("basic", "mkcol_with_body"): "MKCOL makes the folder and reads no body",
    ("copymove", "copy_shallow"): "its check is a DELETE of nothing, which answers 204",
    ("props", "propfind_invalid2"): "a body is read without checking its namespace declarations",
    ("props", "propset"): "no dead properties: PROPPATCH refuses each with 403",
    ("props", "propmanyns"): "no dead properties",
    ("props", "propget"): "no dead properties, so none comes back",
}


@pytest.fixture
def files(start_host):
    return start_host(mailboxes=(JO, AL), service={"File Root Enabled": 1})


def rclone(host, *arguments, check=True):
    obscured = subprocess.run(["rclone", "obscure", PASSWORD], capture_output=True, text=True, check=True).stdout
    command = ["rclone", "--config", "/dev/null", "--webdav-url", f"http://127.0.0.1:{host.port}{FILES}",
               "--webdav-user", JO, "--webdav-pass", obscured.strip(), *arguments]
    result = subprocess.run(command, capture_output=True, timeout=600)
    assert result.returncode == 0 or not check, result.stderr.decode(errors="replace")[-4000:]
    return result


def make_tree(root):
    """Blanks, non-ASCII names, a dotless and an empty file, and 50 MB."""
    (root / "My Docs").mkdir(parents=True)
    (root / "Ünïcödé dir").mkdir()
    (root / "My Docs" / "a b.txt").write_text("with blanks")
    (root / "Ünïcödé dir" / "façade ☂.txt").write_text("non-ASCII")
    (root / "README").write_text("dotless")
    (root / "empty.txt").write_bytes(b"")
    (root / "big.bin").write_bytes(os.urandom(50 * 1024 * 1024))
    return root


def curl(host, *arguments, stdin=None):
    """The status and body of one transfer by curl."""
    command = ["curl", "-sS", "-u", f"{JO}:{PASSWORD}", "-w", "\n%{http_code}", *arguments]
    output = subprocess.run(command, stdin=stdin, capture_output=True, check=True, timeout=PATIENCE * 4).stdout
    body, _, status = output.rpartition(b"\n")
    return int(status), body


def digest(data):
    return hashlib.sha256(data).hexdigest()


def working_copies(host):
    return sorted(file.name for file in (host.data / "Postoffices/example.test/FILEROOT").rglob("_*.work"))


# The sanitizers' build keeps freed blocks aside for a while, which a count of the largest resident size would take for
# memory held.
LEAN_FREE = {"ASAN_OPTIONS": ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "quarantine_size_mb=1"]))}


def test_a_large_file_is_never_in_memory_twice(tmp_path):
    """Up, with its length announced and in chunks, it is written as it comes; down, it is decoded as it is read."""
    data = os.urandom(64 << 20)
    (tmp_path / "large.bin").write_bytes(data)
    with Host(tmp_path, service={"File Root Enabled": 1}, env=LEAN_FREE) as host:
        url = f"{host.url}{FILES}large.bin"
        before = host.peak_memory()
        assert curl(host, "-T", tmp_path / "large.bin", url)[0] == 201
        with open(tmp_path / "large.bin", "rb") as source:
            assert curl(host, "-H", "Transfer-Encoding: chunked", "-T", "-", url + ".chunked", stdin=source)[0] == 201
        assert host.peak_memory() - before < len(data) // 2
        status, body = curl(host, url)
        assert status == 200 and digest(body) == digest(data)
        assert host.peak_memory() - before < len(data) * 3 // 2
        status, body = curl(host, url + ".chunked")
        assert status == 200 and digest(body) == digest(data)


def put_cut_short(host, path, sent, announced):
    """Sends `sent` bytes of a body of `announced`, and goes once the host has begun to store them."""
    with socket.create_connection(("127.0.0.1", host.port), timeout=PATIENCE) as client:
        client.sendall(f"PUT {path} HTTP/1.1\r\nHost: h\r\nAuthorization: {basic(JO)}\r\n"
                       f"Content-Length: {announced}\r\n\r\n".encode() + b"n" * sent)
        assert wait_for(lambda: working_copies(host))
    assert wait_for(lambda: not working_copies(host))


def test_an_upload_cut_short_or_failing_leaves_the_old_file_and_no_working_copy(tmp_path):
    with Host(tmp_path, service={"File Root Enabled": 1}, faults=True) as host:
        old = os.urandom(300_000)
        assert host.request("PUT", FILES + "kept.bin", old).status == 201

        put_cut_short(host, FILES + "kept.bin", 2 << 20, 8 << 20)
        put_cut_short(host, FILES + "new.bin", 2 << 20, 8 << 20)
        with host.failing(*full("FILEROOT")):
            assert host.request("PUT", FILES + "kept.bin", b"x" * (4 << 20)).status == 500
            assert host.request("PUT", FILES + "new.bin", b"x" * (4 << 20)).status == 500
        assert working_copies(host) == []
        assert host.request("GET", FILES + "kept.bin").body == old
        assert host.request("GET", FILES + "new.bin").status == 404


def begin_upload(host, path):
    """A PUT whose body has begun to arrive, and whose connection stays open: its working copy, and the socket."""
    before = set(working_copies(host))
    client = socket.create_connection(("127.0.0.1", host.port), timeout=PATIENCE)
    client.sendall(f"PUT {path} HTTP/1.1\r\nHost: h\r\nAuthorization: {basic(JO)}\r\n"
                   f"Content-Length: {8 << 20}\r\n\r\n".encode() + b"n" * (2 << 20))
    return wait_for(lambda: set(working_copies(host)) - before).pop(), client


def test_a_working_copy_that_a_killed_host_left_goes_once_no_upload_holds_it(tmp_path):
    with (Host(tmp_path, service={"File Root Enabled": 1}) as first, Host(tmp_path, mailboxes=()) as second):
        assert first.request("PUT", FILES + "seed.txt", "seed").status == 201
        live, client = begin_upload(first, FILES + "live.bin")
        left, _ = begin_upload(second, FILES + "left.bin")
        second.kill()
        assert working_copies(first) == sorted([live, left])

        # The next look at the folder that finds the copy clears it; the live upload's stays and still arrives.
        assert first.request("GET", FILES + "seed.txt").text == "seed"
        assert working_copies(first) == [live]
        client.sendall(b"n" * (6 << 20))
        assert client.recv(100).startswith(b"HTTP/1.1 201")
        client.close()
        assert working_copies(first) == []
        assert len(first.request("GET", FILES + "live.bin").body) == 8 << 20


def test_a_listing_gives_each_files_length_and_tag_as_it_is_now(files):
    lengths = ('<?xml version="1.0"?><D:propfind xmlns:D="DAV:"><D:prop><D:getcontentlength/><D:getetag/></D:prop>'
               "</D:propfind>")

    def listed():
        answer = files.request("PROPFIND", FILES, lengths, {"Depth": "1"})
        assert answer.status == 207
        return {response.findtext(DAV + "href"): (int(response.findtext(f".//{DAV}getcontentlength")),
                                                   response.findtext(f".//{DAV}getetag"))
                for response in ElementTree.fromstring(answer.body).iter(DAV + "response")
                if not response.findtext(DAV + "href").endswith("/")}

    for size in (10, 54, 10):
        assert files.request("PUT", FILES + "sized.bin", b"s" * size).status == 201
        first = listed()
        assert first[FILES + "sized.bin"][0] == size and listed() == first
        assert files.request("GET", FILES + "sized.bin").headers["ETag"] == first[FILES + "sized.bin"][1]


def test_a_listing_holds_every_file_and_subfolder_whatever_it_asks_for(files):
    for made in ("", "Sub%20A/", "b%C3%A9/"):
        assert files.request("MKCOL", FILES + "Listed/" + made).status == 201
    for name in ("one.txt", "t%C3%A9%20two.txt"):
        assert files.request("PUT", FILES + "Listed/" + name, b"x").status == 201
    expected = {f"{FILES}Listed/", f"{FILES}Listed/Sub%20A/", f"{FILES}Listed/b%C3%A9/", f"{FILES}Listed/one.txt",
                f"{FILES}Listed/t%C3%A9%20two.txt"}
    props = '<?xml version="1.0"?><D:propfind xmlns:D="DAV:">{}</D:propfind>'
    # With and without the files' tags and lengths, which come from a look at the whole directory.
    for asked in ("<D:prop><D:getetag/><D:getcontentlength/></D:prop>", "<D:prop><D:displayname/></D:prop>",
                  "<D:allprop/>", "<D:propname/>", ""):
        answer = files.request("PROPFIND", FILES + "Listed/", props.format(asked) if asked else "", {"Depth": "1"})
        assert answer.status == 207, asked
        responses = ElementTree.fromstring(answer.body).iter(DAV + "response")
        assert sorted(response.findtext(DAV + "href") for response in responses) == sorted(expected), asked


def test_an_upload_into_a_folder_named_in_another_letter_case_lands_in_that_folder(files):
    assert files.request("MKCOL", FILES + "Letters/").status == 201
    for spelling, body in (("LETTERS", b"new"), ("letters", b"again")):
        assert files.request("PUT", f"{FILES}{spelling}/one.txt", body).status in (201, 204), spelling
        assert files.request("GET", FILES + "Letters/one.txt").body == body, spelling
    # One folder, holding one item: no second folder in the client's spelling, and no working copy left.
    assert [path.name for path in files.file_area().iterdir() if path.is_dir()] == ["Letters"]
    assert len([path for path in (files.file_area() / "Letters").iterdir() if not path.name.startswith("_")]) == 1


# RFC 4918: what would go into a folder that is not there is a conflict, and the folder is not made for it.
INTO_MISSING_FOLDER = [
    ("PUT", FILES + "Nowhere/new.txt", {}),
    ("MKCOL", FILES + "Nowhere/Sub/", {}),
    ("MOVE", FILES + "here.txt", {"Destination": FILES + "Nowhere/here.txt"}),
    ("COPY", FILES + "here.txt", {"Destination": FILES + "Nowhere/here.txt"}),
]


@pytest.mark.parametrize("method, path, headers", INTO_MISSING_FOLDER, ids=[row[0] for row in INTO_MISSING_FOLDER])
def test_what_goes_into_a_folder_that_is_not_there_is_a_conflict(files, method, path, headers):
    assert files.request("PUT", FILES + "here.txt", "here\n").status == 201
    headers = {name: f"http://127.0.0.1:{files.port}{value}" for name, value in headers.items()}
    assert files.request(method, path, "new\n" if method == "PUT" else None, headers).status == 409
    assert not (files.file_area() / "Nowhere").exists()
    assert files.request("GET", FILES + "here.txt").text == "here\n"


def test_writers_into_one_folder_at_once_each_get_their_own_answer_and_one_item_a_name(files):
    """Uploads that wait for the folder together are placed as a group: none may be left waiting, and a name that
    several put at once is one item, holding one of their bodies."""
    assert files.request("MKCOL", FILES + "crowd/").status == 201
    names = [f"own-{n}.txt" for n in range(24)] + ["shared.txt"] * 8

    def put(number):
        name = names[number]
        answer = files.request("PUT", f"{FILES}crowd/{name}", f"{name} from {number}".encode())
        return name, answer.status

    with concurrent.futures.ThreadPoolExecutor(16) as pool:
        for round in range(3):
            answers = list(pool.map(put, range(len(names)), timeout=PATIENCE))
            assert all(status in (201, 204) for _, status in answers), (round, answers)
    for name in set(names):
        body = files.request("GET", f"{FILES}crowd/{name}").body.decode()
        assert body.startswith(f"{name} from "), (name, body)
    items = [path for path in (files.file_area() / "crowd").iterdir() if not path.name.startswith("_")]
    assert len(items) == len(set(names)) and not working_copies(files)
    answer = files.request("PROPFIND", FILES + "crowd/", headers={"Depth": "1"})
    listed = {urllib.parse.unquote(response.findtext(DAV + "href")).removeprefix(FILES + "crowd/")
              for response in ElementTree.fromstring(answer.body).iter(DAV + "response")}
    assert listed - {""} == set(names)


@pytest.mark.parametrize("method, name, body", [("GET", "seed.txt", None), ("PUT", "next.txt", "next")])
def test_a_working_copy_goes_when_its_host_dies_after_another_found_the_folder_clean(tmp_path, method, name, body):
    """A host's death changes nothing in the directory, so the other host's note of the folder as clean must not
    hide the copy that the dead one held at the look."""
    with (Host(tmp_path, service={"File Root Enabled": 1}) as first, Host(tmp_path, mailboxes=()) as second):
        assert first.request("PUT", FILES + "seed.txt", "seed").status == 201
        left, client = begin_upload(second, FILES + "left.bin")
        time.sleep(0.2)  # past the kernel's stamps of the directory, so that the next look is trusted as it is
        assert first.request("GET", FILES + "seed.txt").text == "seed"
        assert working_copies(first) == [left]
        second.kill()
        client.close()
        assert first.request(method, FILES + name, body).status in (200, 201)
        assert working_copies(first) == []


def test_rclone_copies_a_tree_up_checks_it_and_copies_and_moves_on_the_server(files, tmp_path):
    tree = make_tree(tmp_path / "tree")
    rclone(files, "copy", str(tree), ":webdav:tree")
    rclone(files, "check", "--download", str(tree), ":webdav:tree")

    copied = rclone(files, "-v", "copyto", ":webdav:tree/README", ":webdav:copies/README")
    assert b"server-side copy" in copied.stderr
    moved = rclone(files, "-v", "moveto", ":webdav:tree/My Docs/a b.txt", ":webdav:moved/a b.txt")
    assert b"Moved (server-side)" in moved.stderr
    listing = rclone(files, "lsf", "-R", ":webdav:").stdout.decode().splitlines()
    assert {"copies/README", "moved/a b.txt", "tree/README", "tree/Ünïcödé dir/façade ☂.txt"} <= set(listing)
    assert "tree/My Docs/a b.txt" not in listing
    assert rclone(files, "cat", ":webdav:moved/a b.txt").stdout == b"with blanks"

    big = (tree / "big.bin").read_bytes()
    for offset, count in [(0, 10), (1_000_000, 4096), (len(big) - 7, 100)]:
        part = rclone(files, "cat", "--offset", str(offset), "--count", str(count), ":webdav:tree/big.bin").stdout
        assert part == big[offset:offset + count], (offset, count)
    answer = files.request("GET", FILES + "tree/big.bin", headers={"Range": "bytes=10-19"})
    assert (answer.status, answer.headers["Content-Range"], answer.body) == (206, f"bytes 10-19/{len(big)}", big[10:20])


def test_litmus_fails_only_where_the_file_area_answers_on_purpose(files, tmp_path):
    result = subprocess.run(["litmus", "-k", f"http://127.0.0.1:{files.port}{FILES}", JO, PASSWORD],
                            capture_output=True, cwd=tmp_path, timeout=600,
                            env=os.environ | {"TESTS": "basic copymove props http locks"})
    output = result.stdout.decode(errors="replace").replace("\r", "\n")
    failed, group = set(), None
    for line in output.splitlines():
        if started := re.match(r"-> running `(\w+)'", line):
            group = started[1]
        elif found := re.search(r"\d+\. (\w+)\.*\s*FAIL", line):
            failed.add((group, found[1]))
    assert "<- summary for `copymove'" in output, output[-3000:]
    assert failed - LITMUS_EXPECTED.keys() == set(), output[-6000:]
    assert LITMUS_EXPECTED.keys() - failed == set(), "these pass now: take them off the list"


def cadaver(host, commands, folder, start=FILES):
    """Runs cadaver's commands in turn in `folder`/local, starting at `start`: what it printed for each."""
    home, local = folder / "home", folder / "local"
    home.mkdir(exist_ok=True)
    local.mkdir(exist_ok=True)
    (home / ".netrc").write_text(f"machine 127.0.0.1 login {JO} password {PASSWORD}\n")
    (home / ".netrc").chmod(0o600)
    result = subprocess.run(["cadaver", f"http://127.0.0.1:{host.port}{start}"], input="\n".join([*commands, "quit"]),
                            capture_output=True, text=True, cwd=local, timeout=PATIENCE,
                            env={"HOME": str(home), "PATH": os.environ["PATH"], "LANG": "C.UTF-8"})
    # Each command follows a prompt such as "dav:/MyFiles/> ".
    outputs = [part.split("\n", 1)[-1] for part in re.split(r"^dav:[^\n]*?> ", result.stdout, flags=re.M)[1:]]
    assert len(outputs) == len(commands) + 1, result.stdout + result.stderr
    return outputs[:-1]


def cadaver_listing(output):
    """{name: is a folder} of an `ls`."""
    rows = re.findall(r"^(Coll:)?\s+(.+?)\s+\d+\s+\w{3}\s+\d+\s+[\d:]+$", output, flags=re.M)
    return {name: bool(folder) for folder, name in rows}


def test_cadaver_works_on_names_with_blanks_and_non_ascii_letters(files, tmp_path):
    local = tmp_path / "local"
    local.mkdir()
    (local / "Grüße ☃.txt").write_text("Hallo ☃")
    commands = ['put "Grüße ☃.txt"', 'mkcol "Ordner ü"', 'cd "Ordner ü"', 'put "Grüße ☃.txt" "a b.txt"',
                'copy "a b.txt" "c ö.txt"', 'move "a b.txt" "../moved ü.txt"', "ls", "cd ..", "ls",
                'get "moved ü.txt" back.txt', 'delete "moved ü.txt"', 'rmcol "Ordner ü"', "ls"]
    outputs = list(zip(commands, cadaver(files, commands, tmp_path)))
    for command, output in outputs:
        assert "failed" not in output and "Could not" not in output, (command, output)
        if command.split()[0] in ("put", "mkcol", "copy", "move", "get", "delete", "rmcol"):
            assert "succeeded." in output, (command, output)
    listings = [cadaver_listing(output) for command, output in outputs if command == "ls"]
    assert listings == [{"c ö.txt": False},
                        {"Ordner ü": True, "Grüße ☃.txt": False, "moved ü.txt": False},
                        {"Grüße ☃.txt": False}]
    assert (local / "back.txt").read_text() == "Hallo ☃"

    # Every name goes back and forth as UTF-8 escaped once, whatever the client: hrefs are plain ASCII.
    listing = multistatus(files.request("PROPFIND", FILES, headers={"Depth": "1"}))
    hrefs = sorted(response.findtext(DAV + "href") for response in listing.iter(DAV + "response"))
    assert hrefs == ["/MyFiles/", "/MyFiles/Gr%C3%BC%C3%9Fe%20%E2%98%83.txt"]


def test_cadaver_opens_the_server_and_finds_the_file_area(files, tmp_path):
    # It asks the root for its properties before it logs in, and sees a folder only if the answer says so.
    commands = ["ls", "cd MyFiles", "ls"]
    outputs = cadaver(files, commands, tmp_path, start="/")
    assert cadaver_listing(outputs[0]) == {"MyFiles": True}
    assert "Could not" not in outputs[1] and "collection is empty" in outputs[2]


def multistatus(answer):
    assert answer.status == 207, answer.text
    return ElementTree.fromstring(answer.body)


def message_list(host, folder):
    """{message file name: (subject, read)} of a folder."""
    listed = {}
    for response in multistatus(host.request("PROPFIND", FOLDERS + urllib.parse.quote(folder) + "/", MESSAGE_LIST)).iter(DAV + "response"):
        properties = response.find(f"{DAV}propstat/{DAV}prop")
        name = response.findtext(DAV + "href").rsplit("/", 1)[1]
        listed[name] = (properties.findtext("{urn:schemas:mailheader:}subject"), properties.findtext(HM + "read"))
    return listed


def test_httpmail_lists_reads_marks_sends_moves_copies_and_deletes(files):
    for _ in range(3):
        files.deliver(MESSAGE)
    folders = {response.findtext(f"{DAV}propstat/{DAV}prop/{DAV}displayname"):
               response.findtext(f"{DAV}propstat/{DAV}prop/{HM}unreadcount")
               for response in multistatus(files.request("PROPFIND", FOLDERS, FOLDER_LIST)).iter(DAV + "response")}
    assert folders["Inbox"] == "3"
    inbox = message_list(files, "Inbox")
    assert set(inbox.values()) == {("Lunch & <more>", "0")}
    first, second, third = sorted(inbox)

    answer = files.request("GET", FOLDERS + "Inbox/" + first)
    assert (answer.status, answer.headers["Content-Type"]) == (200, "message/rfc822; charset=utf-8")
    assert answer.body.endswith(b"At noon?\r\n")
    assert files.request("PROPPATCH", FOLDERS + "Inbox/" + first, "<hm:read>1</hm:read>").status == 207
    batch = f"<hm:read>1</hm:read><D:href>{second}</D:href><D:href>{third}</D:href>"
    assert files.request("BPROPPATCH", FOLDERS + "Inbox/", batch).status == 201
    assert {read for _, read in message_list(files, "Inbox").values()} == {"1"}

    envelope = ("MAIL FROM:<jo@example.test>\r\nRCPT TO:<x@example.test>\r\nRCPT TO:<y@example.test>\r\n\r\n"
                "From: jo@example.test\r\nBcc: z@example.test\r\nSubject: Sent\r\n\r\nHello\r\n")
    assert files.request("POST", FOLDERS + "Outbox/", envelope, {"SAVEINSENT": "t"}).status == 207
    [(command, spooled)] = files.spool()
    assert command.startswith("Recipients=[SMTP:x@example.test];[SMTP:y@example.test]\r\n")
    assert b"z@example.test" not in spooled
    assert list(message_list(files, "Sent Items").values()) == [("Sent", "0")]

    destination = {"Destination": f"http://127.0.0.1:{files.port}{FOLDERS}Drafts/"}
    assert files.request("MKCOL", FOLDERS + "Drafts/").status == 201
    assert files.request("COPY", FOLDERS + "Inbox/" + first, headers=destination).status == 201
    assert files.request("MOVE", FOLDERS + "Inbox/" + second, headers=destination).status == 201
    assert set(message_list(files, "Inbox")) == {first, third}
    assert set(message_list(files, "Drafts")) == {first, second}

    trash = {"Destination": f"http://127.0.0.1:{files.port}{FOLDERS}Deleted%20Items/"}
    hrefs = "".join(f"<D:href>{FOLDERS}Drafts/{name}</D:href>" for name in (first, second))
    assert files.request("BMOVE", FOLDERS + "Drafts/", hrefs, trash).status == 207
    assert files.request("BCOPY", FOLDERS + "Inbox/", f"<D:href>{third}</D:href>", trash).status == 201
    assert set(message_list(files, "Deleted Items")) == {first, second, third}
    deleted = files.request("BDELETE", FOLDERS + "Deleted%20Items/", f"<D:href>{first}</D:href><D:href>{second}</D:href>")
    assert [status.text for status in multistatus(deleted).iter(DAV + "status")] == ["HTTP/1.1 200 OK"] * 2
    assert files.request("DELETE", FOLDERS + "Inbox/" + first).status == 207
    assert set(message_list(files, "Inbox")) == {third}
    assert files.request("DELETE", FOLDERS + "Drafts/").status == 207
    assert not (files.mailbox() / "Drafts").exists()


def test_httpmail_sends_only_from_the_mailboxs_own_addresses(files):
    forged = ("MAIL FROM:<boss@elsewhere.test>\r\nRCPT TO:<x@example.test>\r\n\r\n"
              "From: Boss <boss@elsewhere.test>\r\nSubject: Raise\r\n\r\nYes\r\n")
    assert files.request("POST", FOLDERS + "Outbox/", forged).status == 207
    [(command, spooled)] = files.spool()
    assert "Sender=[SMTP:jo@example.test]\r\n" in command
    assert b"boss@elsewhere.test" not in spooled and b"\r\nFrom: jo@example.test\r\n" in spooled


HOSTILE_FOLDERS = ["..%2f..%2fal%2fInbox", "%2e%2e%2fal%2fInbox", "..%5cal%5cInbox", "Inbox%00", "%2e%2e", "_x"]
HOSTILE_FILE_PATHS = ["%2e%2e/al", "%2e%2e%2f%2e%2e%2fFILEROOT%2fal", "..%5cal", "a%00b/c", "%2e%2e%2fal%2fLeak"]


def al_state(host):
    """Every file of al's mailbox and file area, with its content."""
    roots = [host.mailbox(AL), host.file_area(AL)]
    return {str(path): path.read_bytes() for root in roots for path in sorted(root.rglob("*")) if path.is_file()}


def test_no_hostile_path_destination_or_href_reaches_a_second_mailbox(files):
    files.deliver(AL_MESSAGE, AL)
    files.deliver(MESSAGE)
    (files.file_area(AL) / "Leak").mkdir(parents=True)
    [al_message] = [path.name for path in (files.mailbox(AL) / "Inbox").glob("*.MAI")]
    [own] = [path.name for path in (files.mailbox() / "Inbox").glob("*.MAI")]
    before = al_state(files)
    port = f"http://127.0.0.1:{files.port}"

    requests = []
    for folder in HOSTILE_FOLDERS:
        url = f"{FOLDERS}{folder}/{al_message}"
        to_al = {"Destination": f"{port}{FOLDERS}{folder}/"}
        to_own = {"Destination": f"{port}{FOLDERS}Inbox/"}
        requests += [("GET", url, None, {}), ("PROPPATCH", url, "<hm:read>1</hm:read>", {}),
                     ("DELETE", url, None, {}), ("DELETE", f"{FOLDERS}{folder}/", None, {}),
                     ("MOVE", url, None, to_own), ("COPY", url, None, to_own),
                     ("MOVE", f"{FOLDERS}Inbox/{own}", None, to_al), ("COPY", f"{FOLDERS}Inbox/{own}", None, to_al),
                     ("BMOVE", f"{FOLDERS}{folder}/", f"<D:href>{al_message}</D:href>", to_own),
                     ("BCOPY", f"{FOLDERS}Inbox/", f"<D:href>{own}</D:href>", to_al),
                     ("BDELETE", f"{FOLDERS}{folder}/", f"<D:href>{al_message}</D:href>", {}),
                     ("BPROPPATCH", f"{FOLDERS}{folder}/", f"<hm:read>1</hm:read><D:href>{al_message}</D:href>", {}),
                     ("PROPFIND", f"{FOLDERS}{folder}/", MESSAGE_LIST, {}), ("MKCOL", f"{FOLDERS}{folder}/", None, {}),
                     ("POST", f"{FOLDERS}{folder}/", MESSAGE, {})]
    als = f"/tqhttpmail/data/{AL}/folders/Inbox/"
    requests += [("GET", als + al_message, None, {}), ("DELETE", als + al_message, None, {}),
                 ("PROPPATCH", als + al_message, "<hm:read>1</hm:read>", {}), ("DELETE", als, None, {}),
                 ("PROPFIND", als, MESSAGE_LIST, {}), ("BDELETE", als, f"<D:href>{al_message}</D:href>", {})]
    for href in [f"../../al/Inbox/{al_message}", f"..%2f..%2fal%2fInbox%2f{al_message}", f"..\\al\\Inbox\\{al_message}"]:
        requests += [("BDELETE", f"{FOLDERS}Inbox/", f"<D:href>{href}</D:href>", {}),
                     ("BPROPPATCH", f"{FOLDERS}Inbox/", f"<hm:read>1</hm:read><D:href>{href}</D:href>", {})]
    assert files.request("PUT", FILES + "mine.txt", "mine").status == 201
    for path in HOSTILE_FILE_PATHS:
        requests += [(method, f"{FILES}{path}/x.txt", "stolen", {}) for method in ("PUT", "GET", "DELETE", "PROPFIND")]
        requests += [("MKCOL", f"{FILES}{path}/New/", None, {}), ("DELETE", f"{FILES}{path}/", None, {})]
        requests += [(method, f"{FILES}mine.txt", None, {"Destination": f"{port}{FILES}{path}/x.txt"})
                     for method in ("MOVE", "COPY")]
    for method, path, body, headers in requests:
        answer = files.request(method, path, body, headers)
        assert b"Secret of al" not in answer.body and b"For al only" not in answer.body, (method, path)
    assert al_state(files) == before
    assert files.request("GET", FILES + "mine.txt").body == b"mine"
    assert files.request("DELETE", "/tqhttpmail/data/").status == 403
    assert [path.name for path in (files.mailbox() / "Inbox").glob("*.MAI")] == [own]
