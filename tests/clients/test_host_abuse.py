"""Clients that would take the host from everybody else: trickled requests, crowds of connections, large bodies
that no login vouches for. Whoever has logged in is still served, and the host's memory stays small."""
import contextlib
import select
import socket
import threading
import time

import pytest

from host import JO, PATIENCE, basic, wait_for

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


def test_a_crowd_from_one_address_leaves_room_for_the_others(files):
    host = files(*QUICK, "--max-connections-per-address", "20", "--max-connections", "50")
    crowd = [connect(host, "127.0.0.2") for _ in range(300)]
    for client in crowd:
        with contextlib.suppress(OSError):
            client.sendall(HEADER.format(fields="Content-Length: 100\r\n").encode() + b"x")
    admitted = set(crowd) - set(closed_at_once(crowd))
    assert len(admitted) == 20
    assert host.request(*PROPFIND).status == 207

    others = [connect(host, f"127.0.0.{n}") for n in (3, 4) for _ in range(20)]
    assert len(closed_at_once(others, patience=0.5)) == 10  # all together hold at most 50
    assert [status(client) for client in admitted] == [408] * 20  # once their time is up, they make room again
    for client in crowd + others:
        client.close()
    assert wait_for(lambda: served(host)) == 207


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
