"""Clients that would take the host from everybody else: trickled requests, crowds of connections, large bodies
that no login vouches for. Whoever has logged in is still served, and the host's memory stays small."""
import contextlib
import http.client
import select
import socket
import threading
import time

import pytest

from host import JO, PATIENCE, basic

PROPFIND = ("PROPFIND", "/MyFiles/", None, {"Depth": "0"})
HEADER = "PUT /MyFiles/big.bin HTTP/1.1\r\nHost: h\r\n{fields}\r\n"
QUICK = ["--request-timeout", "2", "--min-upload-rate", "1000"]


def connect(host, source="127.0.0.1"):
    client = socket.socket()
    client.settimeout(PATIENCE)
    client.bind((source, 0))
    client.connect(("127.0.0.1", host.port))
    return client


def status(client):
    line = client.makefile("rb").readline()
    return int(line.split()[1]) if line else None


def closed_unanswered(client):
    try:
        return client.recv(1, socket.MSG_PEEK) == b""
    except ConnectionResetError:
        return True


def closed_at_once(clients, patience=1):
    """Those that the host closed, unanswered, within `patience` seconds."""
    time.sleep(patience)
    readable, _, _ = select.select(clients, [], [], 0)
    return [client for client in readable if closed_unanswered(client)]


def served(host):
    with contextlib.suppress(ConnectionError):
        return host.request(*PROPFIND).status


@pytest.fixture
def files(start_host):
    def start(*options):
        return start_host(service={"File Root Enabled": 1}, options=list(options))
    return start


@pytest.mark.parametrize("head, options, whole", [
    ("POST /sapi HTTP/1.1\r\nHost: h\r\n", [], 404),
    # Past its login, stored as it comes.
    (f"PUT /MyFiles/big.bin HTTP/1.1\r\nHost: h\r\nAuthorization: {basic(JO)}\r\n", ["--max-body-before-login", "1000"],
     201),
])
def test_a_request_must_come_whole_in_its_time_however_it_trickles(files, head, options, whole):
    host = files(*QUICK, *options)
    trickled, steady = connect(host), connect(host)
    started = time.monotonic()
    for client in (trickled, steady):
        client.sendall(f"{head}Content-Length: 3000\r\n\r\n".encode())
    answered = None
    for _ in range(30):  # 10 bytes a second never earn the time that they take; 1000 do
        if answered is None:
            trickled.sendall(b"x")
        steady.sendall(b"x" * 100)
        time.sleep(0.1)
        if answered is None and select.select([trickled], [], [], 0)[0]:
            answered = time.monotonic() - started
    assert status(trickled) == 408 and 2 <= answered < 4
    assert status(steady) == whole
    assert not list(host.data.rglob("_*.work"))


def crowd(host, count, addresses):
    """`count` connections that never log in, from `addresses` loopback addresses: most send nothing, every third
    a header and the start of its body, every fifth the start of a header."""
    clients = []
    for n in range(count):
        client = connect(host, f"127.0.{1 + n % addresses // 250}.{2 + n % addresses % 250}")
        with contextlib.suppress(OSError):
            if n % 3 == 0:
                client.sendall(HEADER.format(fields="Content-Length: 65536\r\n").encode() + b"x" * 1000)
            elif n % 5 == 0:
                client.sendall(b"PROPFIND /MyFiles/ HTTP/1.1\r\nHost: h\r\n")
        clients.append(client)
    return clients


def answer_head(client):
    """The status and the header lines of the answer, None where the connection was closed unanswered."""
    with contextlib.suppress(ConnectionResetError):
        reader = client.makefile("rb")
        lines = [reader.readline()]
        while lines[-1] not in (b"\r\n", b""):
            lines.append(reader.readline())
        return b"".join(lines) or None


@pytest.mark.parametrize("addresses", [1, 10])
def test_a_crowd_that_never_logs_in_makes_room_for_one_that_does(files, addresses):
    host = files("--max-connections", "200")
    clients = crowd(host, 1000, addresses)
    for _ in range(3):
        started = time.monotonic()
        assert host.request(*PROPFIND).status == 207
        assert time.monotonic() - started < 2
    # The oldest made room, and each that had sent a part of a request heard why.
    assert set(answer_head(client).split(b"\r\n")[0] for client in clients[:100:3]) == {b"HTTP/1.1 503 Service Unavailable"}
    for client in clients:
        client.close()


def kept(host, source):
    """A connection on which a login was served, kept open."""
    client = connect(host, source)
    client.sendall(f"PROPFIND /MyFiles/ HTTP/1.1\r\nHost: h\r\nDepth: 0\r\nAuthorization: {basic(JO)}\r\n\r\n".encode())
    answer = http.client.HTTPResponse(client, method="PROPFIND")
    answer.begin()
    answer.read()
    assert (answer.status, answer.getheader("Connection")) == (207, "Keep-Alive")
    return client


def test_logins_keep_their_places_and_one_over_the_cap_is_told_when_to_come_back(files):
    host = files("--max-connections-per-address", "20", "--max-connections", "50")
    logins = [kept(host, "127.0.0.2") for _ in range(20)]
    strangers = crowd(host, 100, 1)  # from 127.0.1.2, which makes room for its own newcomers
    over = connect(host, "127.0.0.2")
    head = answer_head(over)
    assert head.startswith(b"HTTP/1.1 503 Service Unavailable\r\n") and b"\r\nRetry-After: 5\r\n" in head
    # The others still come in, in place of strangers, and the logins' connections serve them again.
    assert all(kept(host, "127.0.0.3") for _ in range(5))
    for client in logins:
        client.sendall(f"OPTIONS /MyFiles/ HTTP/1.1\r\nHost: h\r\nAuthorization: {basic(JO)}\r\n\r\n".encode())
        assert status(client) == 200
    for client in logins + strangers + [over]:
        client.close()


def test_the_fuller_the_host_the_sooner_a_silent_newcomer_is_let_go(files):
    host = files("--max-connections", "20", "--header-timeout", "10")
    early = [connect(host, "127.0.0.2") for _ in range(19)]
    time.sleep(0.5)
    late = connect(host, "127.0.0.3")
    started = time.monotonic()
    assert answer_head(late).startswith(b"HTTP/1.1 408 ")
    assert time.monotonic() - started < 3  # a tenth of its time, as the host is full
    assert not closed_at_once(early, patience=0)
    for client in early:
        client.close()


LOGIN = f"Authorization: {basic(JO)}\r\n"
WRONG_LOGIN = f"Authorization: {basic(JO, 'wrong')}\r\n"


@pytest.mark.parametrize("path, fields, answer", [
    ("/MyFiles/big.bin", "Content-Length: 5000\r\n", 401),
    ("/MyFiles/big.bin", WRONG_LOGIN + "Content-Length: 5000\r\n", 401),
    ("/MyFiles/big.bin", "Transfer-Encoding: chunked\r\n", 401),
    ("/SyncML", "Content-Length: 5000\r\n", 413),  # its login is inside its message
    ("/autodiscover/autodiscover.xml", "Content-Length: 5000\r\n", 401),
    ("/", "Content-Length: 5000\r\n", 401),
    ("/sapi", "Content-Length: 5000\r\n", 404),
    ("/MyFiles/big.bin", LOGIN + "Content-Length: 5000\r\n", 100),
    ("/MyFiles/big.bin", LOGIN + "Transfer-Encoding: chunked\r\n", 100),
])
def test_a_large_body_waits_for_its_login(files, path, fields, answer):
    host = files("--max-body-before-login", "1000")
    with connect(host) as client:
        client.sendall(f"PUT {path} HTTP/1.1\r\nHost: h\r\nExpect: 100-continue\r\n{fields}\r\n".encode())
        assert status(client) == answer
        if answer == 100:
            client.sendall(b"x" * 5000 if "Content-Length" in fields else b"1388\r\n" + b"x" * 5000 + b"\r\n0\r\n\r\n")
            assert status(client) == 201


def test_large_bodies_without_a_login_take_no_memory(files):
    host = files()
    before = host.peak_memory()
    statuses = []

    def send_120_megabytes():
        with connect(host) as client:
            client.sendall(HEADER.format(fields=f"Content-Length: {120 << 20}\r\n").encode())
            with contextlib.suppress(BrokenPipeError, ConnectionResetError):
                for _ in range(120):
                    client.sendall(b"x" * (1 << 20))
            with contextlib.suppress(ConnectionResetError):
                statuses.append(status(client))

    senders = [threading.Thread(target=send_120_megabytes) for _ in range(8)]
    for sender in senders:
        sender.start()
    assert host.request(*PROPFIND).status == 207
    for sender in senders:
        sender.join(PATIENCE)
    assert set(statuses) <= {401}
    assert host.peak_memory() - before < 100 << 20
