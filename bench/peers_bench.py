"""Ombrelin raced against other servers on the same work, on the same loopback: Cyrus's CalDAV for calendars, Apache's
mod_dav and nginx's DAV modules for the file area. Each server is set up by its own script in bench/peers/, with its
own configuration and data under a temporary folder and free ports, and stopped at the end; one that is not installed
or does not start is skipped with a line that says so. Every answer is checked (its status, and a spot check of its
body), each figure is the median of five rounds, and wrk drives the runs with many clients.

Each work prints ours, each peer's, and the ratio of our cost to the peer's: above 1, the peer is quicker. The last
lines compare our own figures at two sizes, and with Apache's, against the aims that they are held to (aims.py); with
BENCH_FIGURES naming a folder, the figures are left there instead, for the aims of the whole run."""
import concurrent.futures
import contextlib
import hashlib
import http.client
import itertools
import os
import pathlib
import re
import secrets
import shutil
import socket
import statistics
import subprocess
import tempfile
import time

from activesync import Collection, Device, decode, encode, sync_body, sync_until_done
from aims import FLOOR, leave_figures, print_aims
from caldav_bench import calendar, fill_calendar, month_query
from caldav_bench import event as bench_event
from host import JO, PASSWORD, Host, basic
from unflushed import settle, unflushed
from wrk_runner import ERRORS, wrk, wrk_uploads

ROUNDS = 5
PEERS = pathlib.Path(__file__).resolve().parent / "peers"
EVENTS = [int(size) for size in os.environ.get("PEERS_BENCH_EVENTS", "500,5000,50000").split(",")]
FILES = int(os.environ.get("PEERS_BENCH_FILES", "10000"))
MESSAGES = [int(size) for size in os.environ.get("PEERS_BENCH_MESSAGES", "1000,100000").split(",")]
WRK_SECONDS = int(os.environ.get("PEERS_BENCH_SECONDS", "3"))
# Which works run, of "files", "calendars" and "mail": all of them unless told.
WORKS = set(os.environ.get("PEERS_BENCH_WORKS", "files,calendars,mail").split(","))
LOGS_OFF = {"Debug Enabled": 0, "Activity Log Enabled": 0, "W3C Logging Enabled": 0}
PEER_USER = "bench"
PEER_PASSWORD = secrets.token_urlsafe(12)
SMALL = b"0123456789abcdef" * 64  # 1 KB
LARGE_SIZE = 100 * 1024 * 1024
MEGABYTE = 1024 * 1024
FILE_PROPS = ('<?xml version="1.0"?><D:propfind xmlns:D="DAV:"><D:prop><D:resourcetype/><D:getcontentlength/>'
              "<D:getlastmodified/><D:getetag/></D:prop></D:propfind>")
RESPONSE = re.compile(rb"<(?:[A-Za-z0-9]+:)?response[\s>]")

# --- servers ------------------------------------------------------------------------------------------------------


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Server:
    """Where requests go: a port, a path prefix, credentials, and for a peer the script that runs it, with the folder
    that the script keeps it in and the one that its file area serves."""

    def __init__(self, name, port, prefix, user, password, script=None, folder=None):
        self.name, self.port, self.prefix, self.script, self.folder = name, port, prefix, script, folder
        self.files = folder / "files" if folder else None
        self.authorization = basic(user, password)

    @contextlib.contextmanager
    def unflushed(self):
        """While inside, the peer runs with its flushes to disk made no-ops, as its script restarts it: for filling."""
        self.restart("unflushed")
        try:
            yield self
        finally:
            self.restart()
            settle()

    def restart(self, *mode):
        done = subprocess.run([PEERS / self.script, "restart", self.folder, *mode], capture_output=True, timeout=120)
        assert done.returncode == 0, f"{self.name} did not restart: {done.stderr.decode(errors='replace')}"

    def url(self, path):
        return f"http://127.0.0.1:{self.port}{self.prefix}{path}"

    def request(self, method, path, body=None, headers=None):
        """One request on a connection of its own: (status, headers, body)."""
        with contextlib.closing(http.client.HTTPConnection("127.0.0.1", self.port, timeout=600)) as connection:
            headers = {"Authorization": self.authorization} | (headers or {})
            connection.request(method, self.prefix + path, body.encode() if isinstance(body, str) else body, headers)
            response = connection.getresponse()
            return response.status, response.headers, response.read()

    def expect(self, statuses, method, path, body=None, headers=None):
        status, headers, data = self.request(method, path, body, headers)
        assert status in statuses, f"{self.name}: {method} {path} answered {status}: {data[:300]!r}"
        return headers, data


@contextlib.contextmanager
def peer(name, script, folder, ports, prefix):
    """A peer started by its script, or None (with a line saying why) when it cannot be started."""
    folder = pathlib.Path(folder) / script
    start = [PEERS / script, "start", folder, *map(str, ports), PEER_USER]
    started = subprocess.run(start, input=PEER_PASSWORD.encode(), capture_output=True, timeout=120)
    if started.returncode != 0:
        subprocess.run([PEERS / script, "stop", folder], capture_output=True, timeout=120)
        reason = (started.stderr.decode(errors="replace").strip().splitlines() or ["it did not start"])[-1]
        print(f"skipped: {name}: {reason}")
        yield None
        return
    try:
        yield Server(name, ports[0], prefix, PEER_USER, PEER_PASSWORD, script, folder)
    finally:
        subprocess.run([PEERS / script, "stop", folder], capture_output=True, timeout=120)


@contextlib.contextmanager
def file_peers(folder):
    with contextlib.ExitStack() as stack:
        yield [server for server in (stack.enter_context(peer("Apache", "apache", folder, [free_port()], "")),
                                     stack.enter_context(peer("nginx", "nginx", folder, [free_port()], "")))
               if server]


def hand_to_peer(path):
    """A file written by the benchmark, handed to the user that the peer's workers run as."""
    if os.geteuid() == 0:
        shutil.chown(path, "www-data")


# --- measuring ----------------------------------------------------------------------------------------------------


def median(measure):
    """The median of five rounds, after one that is not counted: what a server does once after a change of its
    folders (such as indexing them) is not the work being measured."""
    measure()
    return statistics.median(measure() for _ in range(ROUNDS))


def milliseconds(action):
    start = time.perf_counter()
    action()
    return (time.perf_counter() - start) * 1000


def wrk_median(server, path, clients, method="GET", body=None, seconds=WRK_SECONDS):
    """The median rate of five runs, with the p99 of that run, and the socket errors of all of them."""
    runs = sorted((wrk(server.url(path), server.authorization, clients, seconds, method, body) for _ in range(ROUNDS)),
                  key=lambda run: run.rate)
    middle = runs[ROUNDS // 2]
    requests = sum(run.requests for run in runs)
    totals = {kind: sum(run.errors.get(kind, 0) for run in runs) for kind in ERRORS}
    errors = ", ".join(f"{kind} {count}" for kind, count in totals.items())
    return middle.rate, middle.p99, middle.megabytes, f"{errors} in {requests} requests" if any(totals.values()) else ""


def curl_get(server, path, size):
    """Milliseconds for curl to fetch the whole answer, which must be 200 with `size` bytes."""
    command = ["curl", "--silent", "--output", "/dev/null", "--write-out", "%{http_code} %{size_download} %{time_total}",
               "--header", "Authorization: " + server.authorization, server.url(path)]
    code, downloaded, seconds = subprocess.run(command, capture_output=True, text=True, check=True).stdout.split()
    assert code == "200" and int(downloaded) == size, f"{server.name}: GET {path}: {code}, {downloaded} bytes"
    return float(seconds) * 1000


# --- printing -----------------------------------------------------------------------------------------------------

results = {}  # work -> {server: figure}, for the aims at the end


def race(work, unit, ours, peers, cheaper="lower"):
    """One line for our figure, and one for each peer's with our cost over the peer's."""
    results[work] = {"Ombrelin": ours}
    print(f"{work:58}{'Ombrelin':>10}{ours:12.2f} {unit}")
    for name, figure in peers:
        results[work][name] = figure
        ratio = ours / figure if cheaper == "lower" else figure / ours
        print(f"{'':58}{name:>10}{figure:12.2f} {unit}   ours costs {ratio:.2f} times the peer's")


def race_part(work, unit, figures, part, cheaper="lower"):
    """`race` for one part of each server's figures from wrk_median."""
    race(work, unit, figures["Ombrelin"][part],
         [(name, figure[part]) for name, figure in figures.items() if name != "Ombrelin"], cheaper)


def socket_errors(figures):
    for name, figure in figures.items():
        if figure[3]:
            print(f"{'':58}{name:>10} socket errors: {figure[3]}")


# --- the file area ------------------------------------------------------------------------------------------------


def fill_our_files(host, server, folder, count):
    """As the host stores a file, copied from one that it stored: each a message with the file as its attachment."""
    server.expect({201, 204}, "PUT", f"{folder}seed.bin", SMALL)
    area = host.file_area()
    seed = next(file for file in area.rglob("*.MAI") if b"seed.bin" in file.read_bytes())
    template = seed.read_bytes()
    for number in range(count):
        name = f"file-{number:05}.txt".encode()
        (seed.parent / f"{secrets.token_hex(16).upper()}.MAI").write_bytes(template.replace(b"seed.bin", name))
    (seed.parent / "_CHANGE.DTY").touch()


def fill_peer_files(server, folder, count):
    for number in range(count):
        path = server.files / folder.strip("/") / f"file-{number:05}.txt"
        path.write_bytes(SMALL)
        hand_to_peer(path)


def put_new_file(server, folder):
    names = iter(f"{folder}new-{number}.txt" for number in range(ROUNDS + 1))
    figure = median(lambda: milliseconds(lambda: server.expect({201, 204}, "PUT", next(names), SMALL)))
    _, data = server.expect({200}, "GET", f"{folder}new-0.txt")
    assert data == SMALL, f"{server.name}: the new file came back as {data[:60]!r}"
    return figure


def disk_floor(folder, count=100):
    """Milliseconds, the median of `count`, of what a new 1 KB file costs the disk at the least when it must be there
    once answered: written beside its name, flushed, renamed to its name, and the directory flushed."""
    folder = pathlib.Path(folder) / "floor"
    folder.mkdir(exist_ok=True)
    directory = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
    times = []
    try:
        for number in range(count):
            start = time.perf_counter()
            working = folder / f"_{number}.work"
            with open(working, "wb") as file:
                file.write(SMALL)
                file.flush()
                os.fsync(file.fileno())
            os.rename(working, folder / f"{number}.txt")
            os.fsync(directory)
            times.append((time.perf_counter() - start) * 1000)
    finally:
        os.close(directory)
        shutil.rmtree(folder)
    return statistics.median(times)


def uploads(server, host, clients, size, seconds=WRK_SECONDS, rounds=ROUNDS, floor_folder=None):
    """The median rate and p50 of `rounds` runs of wrk uploading new files of `size` bytes from `clients`, each run
    into a new folder that is removed after it; with `floor_folder`, also the disk's floor measured before each run."""
    runs, floors = [], []
    for number in range(rounds):
        folder = f"/uploads-{clients}-{size}-{number}/"
        server.expect({201}, "MKCOL", folder)
        if floor_folder:
            floors.append(disk_floor(floor_folder))
        runs.append(wrk_uploads(server.url(folder), server.prefix + folder, server.authorization, clients, size,
                                seconds))
        directory = (host.file_area() if server.name == "Ombrelin" else server.files) / folder.strip("/")
        shutil.rmtree(directory, ignore_errors=True)
    rate = statistics.median(run[0] for run in runs)
    p50 = statistics.median(run[1] for run in runs)
    return rate, p50, statistics.median(floors) if floors else None


def into_folder(server, folder, seconds=WRK_SECONDS):
    """The median rate and p50 of wrk uploading new 1 KB files from one client into a folder that stays."""
    runs = [wrk_uploads(server.url(folder), server.prefix + folder, server.authorization, 1, len(SMALL), seconds)
            for _ in range(ROUNDS)]
    return statistics.median(run[0] for run in runs), statistics.median(run[1] for run in runs)


def race_uploads(work, figures):
    """A rate line and a p50 line from {server: (rate, p50, ...)}."""
    race(work + ", a second", "/s", figures["Ombrelin"][0],
         [(name, figure[0]) for name, figure in figures.items() if name != "Ombrelin"], cheaper="higher")
    race(work + ", p50", "ms", figures["Ombrelin"][1],
         [(name, figure[1]) for name, figure in figures.items() if name != "Ombrelin"])


def propfind_folder(server, folder, count):
    def listing():
        _, data = server.expect({207}, "PROPFIND", folder, FILE_PROPS, {"Depth": "1", "Content-Type": "text/xml"})
        assert len(RESPONSE.findall(data)) > count and f"file-{count - 1:05}.txt".encode() in data, (
            f"{server.name}: a listing of {len(RESPONSE.findall(data))} entries")

    return median(lambda: milliseconds(listing))


def file_area():
    """The small file at the top, and a folder of its own for the large file, for new files and for many files."""
    large = os.urandom(LARGE_SIZE)
    with tempfile.TemporaryDirectory() as folder:
        os.chmod(folder, 0o755)  # the peers' workers run as other users
        host = Host(folder, service=LOGS_OFF | {"File Root Enabled": 1})
        ours = Server("Ombrelin", 0, "/MyFiles", JO, PASSWORD)
        with host, file_peers(folder) as peers:
            ours.port = host.port
            for server in [ours, *peers]:
                for made in ("/large/", "/empty/", "/full/"):
                    server.expect({201}, "MKCOL", made)
            ours.expect({201, 204}, "PUT", "/small.txt", SMALL)
            ours.expect({201, 204}, "PUT", "/large/large.bin", large)
            for server in peers:
                for name, data in (("small.txt", SMALL), ("large/large.bin", large)):
                    (server.files / name).write_bytes(data)
                    hand_to_peer(server.files / name)
            for server in [ours, *peers]:
                _, data = server.expect({200}, "GET", "/large/large.bin")
                assert hashlib.sha256(data).digest() == hashlib.sha256(large).digest(), f"{server.name}: large file"
                headers, _ = server.expect({200, 204}, "OPTIONS", "/")
                assert headers["DAV"], f"{server.name}: OPTIONS without DAV"

            for clients in (1, 16):
                work = f"file GET of 1 KB, {clients} client{'s' if clients > 1 else ''}"
                figures = {server.name: wrk_median(server, "/small.txt", clients, body=SMALL) for server in [ours, *peers]}
                race_part(work + ", a second", "/s", figures, 0, cheaper="higher")
                race_part(work + ", p99", "ms", figures, 1)
                socket_errors(figures)

            large_path = "/large/large.bin"
            race("file GET of 100 MB, 1 client", "ms", median(lambda: curl_get(ours, large_path, LARGE_SIZE)),
                 [(server.name, median(lambda: curl_get(server, large_path, LARGE_SIZE))) for server in peers])
            figures = {}
            for server in [ours, *peers]:
                rate, _, megabytes, _ = wrk_median(server, large_path, 16, seconds=WRK_SECONDS + 2)
                assert megabytes >= LARGE_SIZE / 1024 / 1024 * 0.99, f"{server.name}: {megabytes:.1f} MB an answer"
                figures[server.name] = rate
            race("file GET of 100 MB, 16 clients, a second", "/s", figures.pop("Ombrelin"), figures.items(),
                 cheaper="higher")

            figures = {server.name: wrk_median(server, "/", 16, method="OPTIONS") for server in [ours, *peers]}
            race_part("authenticated OPTIONS, 16 clients, a second", "/s", figures, 0, cheaper="higher")
            socket_errors(figures)

            race("file PUT of a new 1 KB file into an empty folder", "ms", put_new_file(ours, "/empty/"),
                 [(server.name, put_new_file(server, "/empty/")) for server in peers])

            figures = {server.name: uploads(server, host, 1, len(SMALL), floor_folder=folder if server is ours else None)
                       for server in [ours, *peers]}
            race_uploads("file PUT of 1 KB, 1 client", figures)
            race(FLOOR, "ms", figures["Ombrelin"][2], [])
            race_uploads("file PUT of 1 KB, 16 clients into one folder",
                         {server.name: uploads(server, host, 16, len(SMALL)) for server in [ours, *peers]})
            for clients in (1, 16):
                work = f"file PUT of 1 MB, {clients} client{'s' if clients > 1 else ''}"
                race_uploads(work, {server.name: uploads(server, host, clients, MEGABYTE) for server in [ours, *peers]})
            # Few long rounds: each run of 16 uploads of 100 MB at a time takes gigabytes of the disk until removed.
            race_uploads("file PUT of 100 MB, 16 clients", {
                server.name: uploads(server, host, 16, LARGE_SIZE, seconds=WRK_SECONDS * 4, rounds=3)
                for server in [ours, *peers]})
            fill_our_files(host, ours, "/full/", FILES)
            ours.expect({207}, "PROPFIND", "/full/", FILE_PROPS, {"Depth": "1"})  # indexes the new files, unmeasured
            for server in peers:
                fill_peer_files(server, "/full/", FILES)
            race(f"file PUT of a new 1 KB file into a folder of {FILES:,}", "ms", put_new_file(ours, "/full/"),
                 [(server.name, put_new_file(server, "/full/")) for server in peers])
            race(f"file PROPFIND Depth 1 of {FILES:,} files", "ms", propfind_folder(ours, "/full/", FILES),
                 [(server.name, propfind_folder(server, "/full/", FILES)) for server in peers])
            # After the listing, which these add to.
            race_uploads(f"file PUT of 1 KB into a folder of {FILES:,}, 1 client",
                         {server.name: into_folder(server, "/full/") for server in [ours, *peers]})


# --- calendars ----------------------------------------------------------------------------------------------------

FIRST_EVENT = 1577836800  # 2020-01-01, and one event every 6.6 hours from then on, as caldav_bench.py fills them
EVENT_STEP = 23760
MONTH = (1583020800, 1585699200)  # March 2020


def event(uid, start):
    """An event of its own, for a PUT that adds one."""
    stamp = time.strftime("%Y%m%dT%H%M%SZ", time.gmtime(start))
    return (f"BEGIN:VEVENT\r\nUID:{uid}\r\nDTSTAMP:20200101T000000Z\r\nDTSTART:{stamp}\r\nDURATION:PT1H\r\n"
            f"SUMMARY:Event {uid}\r\nEND:VEVENT\r\n")


def in_month(count):
    return sum(1 for n in range(count) if FIRST_EVENT + n * EVENT_STEP < MONTH[1]
               and FIRST_EVENT + n * EVENT_STEP + 3600 > MONTH[0])


def fill_cyrus(server, begin, end):
    def put(numbers):
        with contextlib.closing(http.client.HTTPConnection("127.0.0.1", server.port, timeout=600)) as connection:
            for number in numbers:
                connection.request("PUT", f"{server.prefix}bench-{number}.ics", calendar([bench_event(number)]),
                                   {"Authorization": server.authorization, "Content-Type": "text/calendar"})
                response = connection.getresponse()
                assert response.status in (201, 204), (response.status, response.read()[:300])
                response.read()

    with concurrent.futures.ThreadPoolExecutor(16) as pool:
        list(pool.map(put, [range(first, end, 16) for first in range(begin, begin + 16)]))


def put_event(server, size):
    # New events far from the month that the query asks for.
    numbers = iter(range(ROUNDS + 1))

    def put():
        number = next(numbers)
        body = calendar([event(f"new-{size}-{number}", 1893456000 + size * 100 + number * 3600)])
        server.expect({201, 204}, "PUT", f"new-{size}-{number}.ics", body, {"Content-Type": "text/calendar"})

    return median(lambda: milliseconds(put))


def month(server, size):
    expected = in_month(size)

    def query():
        _, data = server.expect({207}, "REPORT", "", month_query(), {"Depth": "1", "Content-Type": "text/xml"})
        found = len(RESPONSE.findall(data))
        assert found == expected, f"{server.name}: a month of {size:,} events gave {found}, not {expected}"
        assert data.count(b"BEGIN:VEVENT") == expected, f"{server.name}: a month without every event's data"

    return median(lambda: milliseconds(query))


def calendars():
    with tempfile.TemporaryDirectory() as folder:
        os.chmod(folder, 0o755)  # Cyrus runs as its own user
        host = Host(folder, service=LOGS_OFF)
        ours = Server("Ombrelin", 0, f"/dav/calendars/user/{JO}/Calendar/", JO, PASSWORD)
        cyrus_prefix = f"/dav/calendars/user/{PEER_USER}/Default/"
        with host, peer("Cyrus", "cyrus", folder, [free_port(), free_port()], cyrus_prefix) as cyrus:
            ours.port = host.port
            filled = 0
            for size in EVENTS:
                with unflushed(host):
                    fill_calendar(host.request, filled, size)
                if cyrus:
                    with cyrus.unflushed():
                        fill_cyrus(cyrus, filled, size)
                filled = size
                peers = [cyrus] if cyrus else []
                race(f"CalDAV PUT of one event into {size:,}", "ms", put_event(ours, size),
                     [(server.name, put_event(server, size)) for server in peers])
                race(f"CalDAV calendar-query of a month in {size:,}", "ms", month(ours, size),
                     [(server.name, month(server, size)) for server in peers])


# --- mail ---------------------------------------------------------------------------------------------------------

MAIL = "From: al@example.test\r\nTo: jo@example.test\r\nSubject: Message {n}\r\nMessage-ID: <{n}@example.test>\r\n\r\nText {n}\r\n"


def flag_change(count):
    """An ActiveSync Sync that marks one message of an Inbox of `count` read, then unread."""
    with tempfile.TemporaryDirectory() as folder, Host(folder, service=LOGS_OFF) as host:
        inbox_folder = host.mailbox() / "Inbox"
        for n in range(count):
            (inbox_folder / f"{n:032X}.MAI").write_text(MAIL.format(n=n))
        (inbox_folder / "_CHANGE.DTY").touch()
        device = Device(host)
        device.folder_sync()
        inbox = Collection("Inbox")
        sync_until_done(device, inbox, window=512)
        assert len(inbox.items) == count, f"the device holds {len(inbox.items)} of {count} messages"
        target = sorted(inbox.items)[count // 2]
        reads = itertools.cycle("10")

        def change():
            change = (f"<Change><ServerId>{target}</ServerId><ApplicationData><Email:Read>{next(reads)}</Email:Read>"
                      "</ApplicationData></Change>")
            body = encode("Sync", sync_body([inbox.request(commands=change)]))
            start = time.perf_counter()
            answer = device.send("Sync", body)
            elapsed = (time.perf_counter() - start) * 1000
            assert answer.status == 200, answer.status
            root = decode(answer.body)
            element = root.find("Collections/Collection")
            assert inbox.apply(element) == "1", "the Sync failed"
            assert all(status == "1" for _, status in inbox.statuses), inbox.statuses
            return elapsed

        return median(change)


def mail():
    for count in MESSAGES:
        race(f"ActiveSync flag change in {count:,} messages", "ms", flag_change(count), [])


if __name__ == "__main__":
    for name, work in (("files", file_area), ("calendars", calendars), ("mail", mail)):
        if name in WORKS:
            work()
    if not leave_figures("peers.json", results):
        print_aims(results)
