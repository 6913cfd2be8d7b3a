"""The two programs themselves: HTTP framing, limits, TLS, start-up errors."""
import contextlib
import http.client
import os
import pathlib
import shutil
import socket
import ssl
import subprocess
import threading

import pytest

from activesync import URL, WBXML, Device, decode, encode
from host import BUILD, JO, PASSWORD, PATIENCE, Host, basic, wait_for


def connect(host):
    return socket.create_connection(("127.0.0.1", host.port), timeout=PATIENCE)


def status_of(host, request):
    with connect(host) as client:
        client.sendall(request)
        return int(client.makefile("rb").readline().split()[1])


def test_limits_and_malformed_requests(start_host):
    host = start_host(options=["--max-body-size", "1000", "--request-timeout", "1"])
    post = b"POST /sapi HTTP/1.1\r\nHost: h\r\n"
    # A chunked body comes only after its login.
    chunked = (f"POST /Microsoft-Server-ActiveSync HTTP/1.1\r\nHost: h\r\nAuthorization: {basic(JO)}\r\n"
               "Transfer-Encoding: chunked\r\n\r\n").encode()
    for request, status in [
        (post + b"Content-Length: 1000\r\n\r\n" + b"x" * 1000, 404),
        (post + b"Content-Length: 100000\r\n\r\n" + b"x" * 100000, 413),
        (chunked + b"3\r\nabc\r\n0\r\n\r\n", 404),
        (chunked + (b"200\r\n" + b"x" * 0x200 + b"\r\n") * 3, 413),
        (chunked + b"1;" + b"x" * 100000, 431),
        (post + b"X: " + b"x" * 20000 + b"\r\n\r\n", 431),
        (post + b"Content-Length: 1\r\nContent-Length: 2\r\n\r\nxx", 400),
        (b"nonsense\r\n\r\n", 400),
        (post + b"Content-Length: 5\r\n\r\nx", 408),
    ]:
        assert status_of(host, request) == status, request[:80]


@pytest.mark.parametrize("codings, status", [
    ("identity", 400),
    ("chunked, identity", 400),
    ("xchunked", 400),
    ("chunked, chunked", 400),
    ("gzip, chunked", 501),
])
def test_a_body_of_no_known_length_is_refused_and_ends_the_connection(start_host, codings, status):
    host = start_host(service={"File Root Enabled": 1})
    with connect(host) as client:
        client.sendall(f"PUT /MyFiles/a.txt HTTP/1.1\r\nHost: h\r\nAuthorization: {basic(JO)}\r\n"
                       f"Transfer-Encoding: {codings}\r\n\r\nhello".encode())
        replies = client.makefile("rb").read()  # to the end: the body is never taken for a request
    assert replies.startswith(f"HTTP/1.1 {status} ".encode()) and replies.count(b"HTTP/1.1") == 1
    assert host.request("GET", "/MyFiles/a.txt").status == 404


def test_empty_lines_before_a_request_are_passed_over(start_host):
    host = start_host()
    for request in (b"\r\nGET / HTTP/1.1\r\nHost: h\r\n\r\n", b"\r\n\n\r\nGET / HTTP/1.1\r\nHost: h\r\n\r\n"):
        assert status_of(host, request) == 200


def exchange(client, method, path, version="1.1", fields=""):
    """Sends one request on an open socket and reads its answer: its status and "Connection" line."""
    client.sendall(f"{method} {path} HTTP/{version}\r\nHost: h\r\nAuthorization: {basic(JO)}\r\n{fields}\r\n".encode())
    answer = http.client.HTTPResponse(client, method=method)
    answer.begin()
    answer.read()
    return answer.status, answer.getheader("Connection")


def closed_by_host(client):
    return client.recv(1) == b""


@pytest.mark.parametrize("method, path, version, fields, status, announced", [
    ("GET", "/MyFiles/a.txt", "1.1", "", 200, "Keep-Alive"),
    ("HEAD", "/MyFiles/a.txt", "1.1", "", 200, "Keep-Alive"),
    ("GET", "/MyFiles/a.txt", "1.0", "Connection: keep-alive\r\n", 200, "Keep-Alive"),
    ("GET", "/MyFiles/a.txt", "1.1", "Connection: close\r\n", 200, "close"),
    ("GET", "/MyFiles/a.txt", "1.0", "", 200, "close"),
    ("GET", "/MyFiles/a.txt", "1.1", "Range: bytes=9-\r\n", 416, "Keep-Alive"),
    ("OPTIONS", "/MyFiles/", "1.1", "", 200, "Keep-Alive"),
    ("PUT", "/MyFiles/b.txt", "1.1", "Content-Length: 0\r\n", 201, "Keep-Alive"),
    ("PROPFIND", "/MyFiles/", "1.1", "Depth: 0\r\n", 207, "Keep-Alive"),
    ("PROPFIND", f"/dav/calendars/user/{JO}/Calendar/", "1.1", "Depth: 0\r\n", 207, "Keep-Alive"),
    ("GET", f"/dav/calendars/user/{JO}/Calendar/none.ics", "1.1", "", 404, "Keep-Alive"),
    ("PROPFIND", "/MyFiles/", "1.0", "Depth: 0\r\n", 207, "close"),
    ("FROBNICATE", "/MyFiles/", "1.1", "", 400, "close"),  # a request that nothing could read
])
def test_a_connection_stays_open_where_the_answer_says_so(start_host, method, path, version, fields, status,
                                                          announced):
    host = start_host(service={"File Root Enabled": 1, "CALDAV Status": 1}, options=["--idle-timeout", "1"])
    assert host.request("PUT", "/MyFiles/a.txt", "hello").status == 201
    with connect(host) as client:
        assert exchange(client, method, path, version, fields) == (status, announced)
        if announced == "close":
            assert closed_by_host(client)
            return
        assert exchange(client, "GET", "/MyFiles/a.txt") == (200, "Keep-Alive")
        assert closed_by_host(client)  # once it has been idle for a second


def test_requests_sent_together_are_answered_in_turn(start_host):
    host = start_host(service={"File Root Enabled": 1})
    assert host.request("PUT", "/MyFiles/a.txt", "hello").status == 201
    request = f"GET /MyFiles/a.txt HTTP/1.1\r\nHost: h\r\nAuthorization: {basic(JO)}\r\n"
    with connect(host) as client:
        client.sendall((request + "\r\n" + request + "Connection: close\r\n\r\n").encode())
        replies = client.makefile("rb").read()
    assert replies.count(b"HTTP/1.1 200 OK\r\n") == 2 and replies.endswith(b"hello")
    assert replies.count(b"Connection: Keep-Alive") == 1 and replies.count(b"Connection: close") == 1


def test_a_body_is_invited_and_slow_clients_hold_no_worker(start_host):
    host = start_host(options=["--workers", "1"])
    with connect(host) as slow:
        slow.sendall(b"POST /sapi HTTP/1.1\r\nHost: h\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n")
        assert slow.recv(100).startswith(b"HTTP/1.1 100 ")
        assert host.request("GET", "/", user=None).status == 200
        slow.sendall(b"ok")
        assert slow.recv(100).startswith(b"HTTP/1.1 404 ")


def test_a_stop_answers_the_requests_that_wait(start_host):
    host = start_host(service={"Debug Enabled": 2}, options=["--verbose"])
    device = Device(host)
    device.folder_sync()
    ping = encode("Ping", "<HeartbeatInterval>600</HeartbeatInterval>"
                          "<Folders><Folder><Id>Inbox</Id><Class>Email</Class></Folder></Folders>")
    assert decode(device.send("Ping", ping).body).findtext("Status") == "2"  # the folder is new to the device
    answers = []
    waiting = threading.Thread(target=lambda: answers.append(device.send("Ping", ping)))
    registered = host.output.count("Monitoring request registered")
    waiting.start()
    wait_for(lambda: host.output.count("Monitoring request registered") > registered)
    host.stop()
    waiting.join(PATIENCE)
    assert answers and answers[0].status == 200 and decode(answers[0].body).findtext("Status") == "1"


def self_signed(folder):
    """A certificate for 127.0.0.1 and its key."""
    certificate, key = folder / "cert.pem", folder / "key.pem"
    subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-subj", "/CN=test"]
        + ["-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", certificate],
        check=True,
        capture_output=True,
    )
    return certificate, key


def holds_connection(host, client):
    """Whether the host still has a socket for the client's connection."""
    def inode(fd):
        with contextlib.suppress(FileNotFoundError):  # closed since the listing
            return os.readlink(fd)
    held = {inode(fd) for fd in pathlib.Path(f"/proc/{host.process.pid}/fd").iterdir()}
    port = f":{client:04X}"
    for line in pathlib.Path("/proc/net/tcp").read_text().splitlines()[1:]:
        fields = line.split()
        if fields[1].endswith(f":{host.port:04X}") and fields[2].endswith(port) and f"socket:[{fields[9]}]" in held:
            return True
    return False


@pytest.mark.parametrize("tls", [False, True], ids=["plain", "tls"])
def test_a_parked_ping_reads_past_what_the_client_sends_and_lets_a_client_go(start_host, tmp_path, tls):
    certificate, key = self_signed(tmp_path)
    options = ["--verbose"] + (["--tls-cert", str(certificate), "--tls-key", str(key)] if tls else [])
    host = start_host(service={"Debug Enabled": 2}, options=options)
    context = ssl.create_default_context(cafile=certificate)

    def open_connection():
        client = connect(host)
        return context.wrap_socket(client, server_hostname="127.0.0.1") if tls else client

    def send(client, command, body):
        query = f"User={JO}&DeviceId=D1&DeviceType=T&Cmd={command}"
        client.sendall((f"POST {URL}?{query} HTTP/1.1\r\nHost: h\r\nAuthorization: {basic(JO)}\r\n"
                        f"Content-Type: {WBXML}\r\nMS-ASProtocolVersion: 14.0\r\nContent-Length: {len(body)}\r\n\r\n")
                       .encode() + body)

    def answer(client):
        reply = http.client.HTTPResponse(client, method="POST")
        reply.begin()
        return reply.status, reply.getheader("Connection"), decode(reply.read()).findtext("Status")

    def park():
        registered = host.output.count("Monitoring request registered")
        client = open_connection()
        send(client, "Ping", ping)
        wait_for(lambda: host.output.count("Monitoring request registered") > registered)
        return client

    ping = encode("Ping", "<HeartbeatInterval>600</HeartbeatInterval>"
                          "<Folders><Folder><Id>Inbox</Id><Class>Email</Class></Folder></Folders>")
    for command, body, status in [("FolderSync", encode("FolderSync", "<SyncKey>0</SyncKey>"), "1"),
                                  ("Ping", ping, "2")]:  # the folder is new to the device
        with open_connection() as client:
            send(client, command, body)
            assert answer(client)[::2] == (200, status)

    # One that goes while it waits is let go at once, without an answer.
    with park() as gone:
        port = gone.getsockname()[1]
        assert holds_connection(host, port)
    wait_for(lambda: not holds_connection(host, port))

    # What the client sends while it waits is passed over, and the delivery answers it once.
    with park() as client:
        client.sendall(b"\r\n" * 100 + b"GET / HTTP/1.1\r\n\r\n")
        host.deliver(b"Subject: News\r\n\r\nText\r\n")
        assert answer(client) == (200, "close", "2")
        assert client.recv(100) == b""


def test_tls(start_host, tmp_path):
    certificate, key = self_signed(tmp_path)
    host = start_host(service={"File Root Enabled": 1}, options=["--tls-cert", certificate, "--tls-key", key])
    page = subprocess.run(["curl", "-sSf", "--cacert", certificate, host.url], check=True, capture_output=True).stdout
    assert host.url.startswith("https://") and b"<html" in page
    # A file's answer keeps the connection, and the second request on it is read through TLS too.
    file = host.url + "/MyFiles/a.txt"
    login = ["--cacert", certificate, "-u", f"{JO}:{PASSWORD}"]
    subprocess.run(["curl", "-sSf", *login, "-T", "-", file], input=b"hello", check=True, capture_output=True)
    both = subprocess.run(["curl", "-sSf", "-v", *login, file, file], check=True, capture_output=True)
    assert both.stdout == b"hellohello" and b"Re-using existing connection" in both.stderr


def test_each_start_up_fault_is_one_clear_line(host, tmp_path):
    (tmp_path / "broken").mkdir()
    (tmp_path / "broken/settings.toml").write_text("A = 1\nB =\n")
    for arguments, words in [
        (["--data", host.data, "--frobnicate"], "--frobnicate"),
        (["--data", tmp_path], "not a data folder"),
        (["--data", tmp_path / "broken", "--listen", "127.0.0.1:0"], "line 2"),
        (["--data", host.data, "--listen", f"127.0.0.1:{host.port}"], "in use"),
        (["--data", host.data, "--listen", "nowhere"], "address and a port"),
        (["--data", host.data, "--tls-cert", "none", "--tls-key", "none"], "certificate"),
    ]:
        result = subprocess.run([BUILD / "bin/ombrelin-host", *arguments], capture_output=True, text=True, timeout=PATIENCE)
        assert (result.returncode, result.stdout, result.stderr.count("\n")) == (1, "", 1) and words in result.stderr


def test_init_overwrites_nothing(tmp_path):
    host = Host(tmp_path, settings={"Version": "mine"})
    before = {name: (host.data / name).read_bytes() for name in ("settings.toml", "accounts.key")}
    host.admin("init")
    assert before == {name: (host.data / name).read_bytes() for name in before}
    assert host.data.stat().st_mode & 0o077 == 0


@pytest.mark.parametrize("address, password", [(JO, b"again"), ("al@example.test", b""), ("../x@example.test", b"p"), ("al", b"p")])
def test_a_mailbox_that_cannot_be_added_is_one_clear_line(tmp_path, address, password):
    result = Host(tmp_path).admin("add-mailbox", address, input=password, check=False)
    assert (result.returncode, result.stderr.count(b"\n")) == (1, 1)


def test_delivery_indexes_the_message_without_the_senders_claims(tmp_path):
    host = Host(tmp_path)
    delivered = host.admin("deliver", JO, input=b"Subject: Hello\nX-Read: 1\nx-uid: 77\nX-TQ-Class: IPM.Contact\n\nX-Read: stays in a body\n")
    assert (delivered.stdout, delivered.stderr) == (b"", b"")  # the providers' start-up is no news to its user
    inbox = host.mailbox() / "Inbox"
    (message,) = inbox.glob("*.MAI")
    received, rest = message.read_bytes().split(b"\r\n", 1)
    assert received.startswith(b"Received: ") and rest == b"Subject: Hello\r\n\r\nX-Read: stays in a body\r\n"
    assert message.name in (inbox / "_index.xml").read_text()

    unknown = host.admin("deliver", "nobody@example.test", input=b"Subject: x\n\n", check=False)
    assert (unknown.returncode, unknown.stderr) == (1, b"ombrelin-admin: there is no mailbox for nobody@example.test\n")
    shutil.rmtree(inbox)
    inbox.write_text("in the way")
    assert host.admin("deliver", JO, input=b"Subject: x\n\n", check=False).returncode == 1
