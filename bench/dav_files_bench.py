"""The file area and HTTPMail through the host: downloads by size, uploads, reads by clients at once, listings of a big
folder, and message lists by folder size. A file of 100 MB goes by curl, which reads at the pace of the loopback, and
the host's largest resident size is shown."""
import base64
import os
import statistics
import subprocess
import tempfile
import time

from caldav_bench import median_ms
from host import JO, PASSWORD, Host, basic
from wrk_runner import wrk

LOGS_OFF = {"Debug Enabled": 0, "Activity Log Enabled": 0, "W3C Logging Enabled": 0, "File Root Enabled": 1}
MESSAGE_LIST = ('<?xml version="1.0"?><D:propfind xmlns:D="DAV:" xmlns:hm="urn:schemas:httpmail:" '
                'xmlns:m="urn:schemas:mailheader:"><D:prop><m:subject/></D:prop></D:propfind>')


def report(name, value):
    print(f"{name:52}{value:10.2f} ms")


def folder_writes(host, folder, rounds=9):
    """The median time of each write into `folder`, every answer checked."""
    def timed(method, path, statuses, body=None, headers=None):
        start = time.perf_counter()
        answer = host.request(method, path, body, headers)
        assert answer.status in statuses, (method, path, answer.status)
        return (time.perf_counter() - start) * 1000

    small = os.urandom(1024)
    moved = lambda n: {"Destination": f"{host.url}{folder}moved-{n}.bin"}
    return {
        "PUT of a new 1 KB file": statistics.median(
            timed("PUT", f"{folder}new-{n}.bin", {201}, small) for n in range(rounds)),
        "PUT replacing a 1 KB file": statistics.median(
            timed("PUT", f"{folder}new-0.bin", {201}, small) for _ in range(rounds)),
        "MOVE of a file to a new name": statistics.median(
            timed("MOVE", f"{folder}new-{n}.bin", {201}, headers=moved(n)) for n in range(1, rounds)),
        "DELETE of a file": statistics.median(
            timed("DELETE", f"{folder}moved-{n}.bin", {204}) for n in range(1, rounds)),
        "MKCOL of a folder": statistics.median(timed("MKCOL", f"{folder}sub-{n}/", {201}) for n in range(rounds)),
    }


def by_curl(host, *arguments):
    """Milliseconds that curl takes for one transfer, which must succeed."""
    command = ["curl", "-sS", "-o", "/dev/null", "-w", "%{http_code} %{time_total}", "-u", f"{JO}:{PASSWORD}",
               *arguments]
    status, seconds = subprocess.run(command, capture_output=True, text=True, check=True).stdout.split()
    assert status in ("200", "201"), status
    return float(seconds) * 1000


def large_file(folder, host, size=100_000_000):
    source = os.path.join(folder, "large.bin")
    with open(source, "wb") as file:
        file.write(os.urandom(size))
    url = host.url + "/MyFiles/large.bin"
    report(f"PUT of {size:,} bytes, by curl", statistics.median(by_curl(host, "-T", source, url) for _ in range(3)))
    print(f"{'largest resident size of the host after the PUTs':52}{host.peak_memory() >> 20:10d} MB")
    report(f"GET of {size:,} bytes, first", by_curl(host, url))
    print(f"{'largest resident size of the host after the GET':52}{host.peak_memory() >> 20:10d} MB")
    report(f"GET of {size:,} bytes, decoded before, by curl", statistics.median(by_curl(host, url) for _ in range(7)))
    print(f"{'largest resident size of the host':52}{host.peak_memory() >> 20:10d} MB")


with tempfile.TemporaryDirectory() as folder, Host(folder, service=LOGS_OFF) as host:
    large_file(folder, host)

with tempfile.TemporaryDirectory() as folder, Host(folder, service=LOGS_OFF) as host:
    for size in (1_000, 1_000_000, 20_000_000):
        data = os.urandom(size)
        report(f"PUT of {size:,} bytes", median_ms(lambda: host.request("PUT", "/MyFiles/f.bin", data), 5))
        host.request("GET", "/MyFiles/f.bin")
        report(f"GET of {size:,} bytes, decoded before", median_ms(lambda: host.request("GET", "/MyFiles/f.bin"), 9))
        ranged = {"Range": "bytes=0-65535"}
        report(f"GET of 64 KiB of {size:,} bytes",
               median_ms(lambda: host.request("GET", "/MyFiles/f.bin", headers=ranged), 9))

    # Many clients reading one small file, measured by wrk on loopback.
    assert host.request("MKCOL", "/MyFiles/Docs/").status == 201
    assert host.request("PUT", "/MyFiles/Docs/small.txt", os.urandom(1024)).status == 201
    host.request("GET", "/MyFiles/Docs/small.txt")
    for clients in (1, 16):
        run = wrk(host.url + "/MyFiles/Docs/small.txt", basic(JO), clients)
        print(f"{f'GET of 1 KB, {clients} clients':52}{run.rate:10.0f} a second, p99 {run.p99:.2f} ms")

    # A folder of 10,000 files, listed by PROPFIND; the first listing indexes them.
    big = host.file_area() / "Big"
    assert host.request("MKCOL", "/MyFiles/Big/").status == 201
    content = base64.b64encode(b"x" * 1024).decode()
    for number in range(10_000):
        name = f"=?UTF-8?Q?f{number}.txt?="
        (big / f"{number:032X}.MAI").write_text(
            f"Subject: {name}\r\nDate: \r\nContent-Type: text/plain; name=\"{name}\"\r\n"
            f"Content-Disposition: attachment; filename=\"{name}\"\r\n"
            f"Content-Transfer-Encoding: base64\r\n\r\n{content}")
    depth_1 = {"Depth": "1"}
    report("PROPFIND Depth 1 of 10,000 files, first",
           median_ms(lambda: host.request("PROPFIND", "/MyFiles/Big/", headers=depth_1), 1))
    report("PROPFIND Depth 1 of 10,000 files",
           median_ms(lambda: host.request("PROPFIND", "/MyFiles/Big/", headers=depth_1), 5))

    # Each write into the folder of 10,000 against the same into an empty one: the aim is 1.5 times at most.
    assert host.request("MKCOL", "/MyFiles/Empty/").status == 201
    empty, full = folder_writes(host, "/MyFiles/Empty/"), folder_writes(host, "/MyFiles/Big/")
    for work, into_empty in empty.items():
        ratio = full[work] / into_empty
        print(f"{work + ', into 10,000 / into none':52}{full[work]:7.2f} / {into_empty:.2f} ms: {ratio:.2f} times "
              f"(aim 1.5: {'holds' if ratio <= 1.5 else 'missed'})")

    inbox = host.mailbox() / "Inbox"
    inbox.mkdir(exist_ok=True)
    listed = 0
    for count in (50, 500, 5000):
        for number in range(listed, count):
            (inbox / f"{number:032X}.MAI").write_text(f"Subject: Message {number}\r\nFrom: al@example.test\r\n"
                                                      f"Date: Tue, 09 Feb 1999 00:17:36 +0100\r\n\r\nBody\r\n")
        listed = count
        path = f"/tqhttpmail/data/{JO}/folders/Inbox/"
        first = median_ms(lambda: host.request("PROPFIND", path, MESSAGE_LIST), 1)
        again = median_ms(lambda: host.request("PROPFIND", path, MESSAGE_LIST), 5)
        report(f"HTTPMail list of {count} messages, first", first)
        report(f"HTTPMail list of {count} messages, headers known", again)
