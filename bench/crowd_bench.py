"""A crowd that never logs in, beside one client that does: 10,000 connections from one loopback address, then from
100, a third of them silent, a third sending half a header a byte a second, a third a 64 KB body a few bytes a
second; each one that the server closes is opened again at once. Meanwhile the logged-in client sends a PROPFIND on
a new connection four times a second. Prints how long it waited (median and longest), how many of its requests
failed, how many of the crowd were open at the end, and the server's resident size; for our host at its defaults,
then for nginx (bench/peers/nginx), which holds the same crowd. CROWD_BENCH_SIZE sets the crowd (10,000),
CROWD_BENCH_SECONDS how long each round lasts (20)."""
import contextlib
import http.client
import os
import pathlib
import resource
import secrets
import selectors
import socket
import statistics
import subprocess
import tempfile
import threading
import time

from host import JO, Host, basic

SIZE = int(os.environ.get("CROWD_BENCH_SIZE", "10000"))
SECONDS = int(os.environ.get("CROWD_BENCH_SECONDS", "20"))
PEERS = pathlib.Path(__file__).resolve().parent / "peers"
PROPFIND_HEADERS = {"Depth": "0", "Content-Type": "text/xml"}
SLOW_HEADER = b"PROPFIND / HTTP/1.1\r\nHost: crowd\r\nDepth: 0\r\nX-Slow: "
SLOW_BODY = b"PUT /crowd.bin HTTP/1.1\r\nHost: crowd\r\nContent-Length: 65536\r\n\r\n"
MOST_REOPENED = 2000  # a second, so that the crowd is bounded in what it sends


class Crowd:
    """The connections, each of a kind (0 silent, 1 slow header, 2 slow body), kept open as the server closes them."""

    def __init__(self, port, addresses):
        self.port, self.addresses = port, addresses
        self.selector = selectors.EpollSelector()
        self.kinds = {}
        self.started = set()  # the slow ones that have sent the start of their request
        for n in range(SIZE):
            self.open(n % 3, n)

    def open(self, kind, n):
        client = socket.socket()
        client.setblocking(False)
        client.bind((f"127.0.1.{2 + n % self.addresses}", 0))
        with contextlib.suppress(BlockingIOError):
            client.connect(("127.0.0.1", self.port))
        self.kinds[client] = kind
        self.selector.register(client, selectors.EVENT_READ, n)

    def close(self, client):
        self.selector.unregister(client)
        del self.kinds[client]
        self.started.discard(client)
        client.close()

    def tend(self, until):
        """Trickles a byte a second to each slow one, and opens again each that the server closed or answered."""
        next_trickle = time.monotonic()
        while time.monotonic() < until:
            reopened = 0
            for key, _ in self.selector.select(timeout=0.1):
                if reopened >= MOST_REOPENED / 10:
                    break
                kind = self.kinds[key.fileobj]
                self.close(key.fileobj)
                self.open(kind, key.data)
                reopened += 1
            if time.monotonic() >= next_trickle:
                next_trickle += 1
                for client, kind in list(self.kinds.items()):
                    self.trickle(client, kind)

    def trickle(self, client, kind):
        if kind == 0:
            return
        start, piece = (SLOW_HEADER, b"x") if kind == 1 else (SLOW_BODY, b"xxxx")
        with contextlib.suppress(OSError):
            client.send(piece if client in self.started else start)
            self.started.add(client)

    def open_now(self):
        return len(self.kinds) - len(self.selector.select(timeout=0))

    def close_all(self):
        for client in list(self.kinds):
            self.close(client)
        self.selector.close()


def logged_in_waits(port, prefix, authorization, until):
    """The seconds that each PROPFIND of the logged-in client took, None for each that failed."""
    waits = []
    while time.monotonic() < until:
        started = time.monotonic()
        try:
            with contextlib.closing(http.client.HTTPConnection("127.0.0.1", port, timeout=10)) as connection:
                connection.request("PROPFIND", prefix, headers=PROPFIND_HEADERS | {"Authorization": authorization})
                response = connection.getresponse()
                response.read()
                waits.append(time.monotonic() - started if response.status == 207 else None)
        except OSError:
            waits.append(None)
        time.sleep(max(0.0, 0.25 - (time.monotonic() - started)))
    return waits


def resident_mb(pids):
    total = 0
    for pid in pids:
        with contextlib.suppress(FileNotFoundError):
            fields = dict(line.split(":", 1) for line in open(f"/proc/{pid}/status"))
            total += int(fields["VmRSS"].split()[0])
    return total / 1024


def round_against(name, port, prefix, authorization, pids, addresses):
    before = resident_mb(pids())
    crowd = Crowd(port, addresses)
    until = time.monotonic() + SECONDS
    waits = []
    client = threading.Thread(target=lambda: waits.extend(logged_in_waits(port, prefix, authorization, until)))
    client.start()
    largest = 0
    tender = threading.Thread(target=crowd.tend, args=(until,))
    tender.start()
    while tender.is_alive():
        largest = max(largest, resident_mb(pids()))
        time.sleep(0.5)
    client.join()
    held = crowd.open_now()
    crowd.close_all()
    served = [wait for wait in waits if wait is not None]
    median = statistics.median(served) * 1000 if served else float("nan")
    longest = max(served) * 1000 if served else float("nan")
    print(f"{name:8} {SIZE:,} from {addresses:3} address{'es' if addresses > 1 else '  '}: logged-in client waited "
          f"{median:7.1f} ms median, {longest:7.1f} ms longest, {len(waits) - len(served)} of {len(waits)} failed; "
          f"{held:,} of the crowd open at the end; {before:.0f} MB before, {largest:.0f} MB at most")


def ours(addresses):
    with tempfile.TemporaryDirectory() as folder, Host(folder, service={"File Root Enabled": 1}) as host:
        assert host.request("PROPFIND", "/MyFiles/", headers=PROPFIND_HEADERS).status == 207
        round_against("Ombrelin", host.port, "/MyFiles/", basic(JO), lambda: [host.process.pid], addresses)


def nginx(addresses):
    with tempfile.TemporaryDirectory() as folder:
        os.chmod(folder, 0o755)  # its workers run as another user
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            port = probe.getsockname()[1]
        password = secrets.token_urlsafe(12)
        script = PEERS / "nginx"
        started = subprocess.run([script, "start", folder, str(port), "bench"], input=password.encode(),
                                 capture_output=True, timeout=120)
        if started.returncode != 0:
            print(f"skipped: nginx: {(started.stderr.decode(errors='replace').strip().splitlines() or ['?'])[-1]}")
            return
        try:
            master = int(pathlib.Path(folder, "run", "nginx.pid").read_text())

            def pids():
                children = subprocess.run(["ps", "--ppid", str(master), "-o", "pid="], capture_output=True, text=True)
                return [master, *map(int, children.stdout.split())]

            round_against("nginx", port, "/", basic("bench", password), pids, addresses)
        finally:
            subprocess.run([script, "stop", folder], capture_output=True, timeout=120)


def main():
    _, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    if hard < SIZE + 1000:
        print(f"skipped: this process may open {hard} files, too few for a crowd of {SIZE:,}")
        return
    for addresses in (1, 100):
        ours(addresses)
        nginx(addresses)


main()
