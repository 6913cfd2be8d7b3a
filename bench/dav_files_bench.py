"""The file area and HTTPMail through the host: downloads by size, uploads, and message lists by folder size."""
import os
import statistics
import tempfile
import time

from host import JO, Host

LOGS_OFF = {"Debug Enabled": 0, "Activity Log Enabled": 0, "W3C Logging Enabled": 0, "File Root Enabled": 1}
MESSAGE_LIST = ('<?xml version="1.0"?><D:propfind xmlns:D="DAV:" xmlns:hm="urn:schemas:httpmail:" '
                'xmlns:m="urn:schemas:mailheader:"><D:prop><m:subject/></D:prop></D:propfind>')


def milliseconds(action, repeat):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        action()
        times.append((time.perf_counter() - start) * 1000)
    return statistics.median(times)


def report(name, value):
    print(f"{name:52}{value:10.2f} ms")


with tempfile.TemporaryDirectory() as folder, Host(folder, service=LOGS_OFF) as host:
    for size in (1_000, 1_000_000, 20_000_000):
        data = os.urandom(size)
        report(f"PUT of {size:,} bytes", milliseconds(lambda: host.request("PUT", "/MyFiles/f.bin", data), 5))
        host.request("GET", "/MyFiles/f.bin")
        report(f"GET of {size:,} bytes, decoded before", milliseconds(lambda: host.request("GET", "/MyFiles/f.bin"), 9))
        ranged = {"Range": "bytes=0-65535"}
        report(f"GET of 64 KiB of {size:,} bytes",
               milliseconds(lambda: host.request("GET", "/MyFiles/f.bin", headers=ranged), 9))

    inbox = host.mailbox() / "Inbox"
    inbox.mkdir(exist_ok=True)
    listed = 0
    for count in (50, 500, 5000):
        for number in range(listed, count):
            (inbox / f"{number:032X}.MAI").write_text(f"Subject: Message {number}\r\nFrom: al@example.test\r\n"
                                                      f"Date: Tue, 09 Feb 1999 00:17:36 +0100\r\n\r\nBody\r\n")
        listed = count
        path = f"/tqhttpmail/data/{JO}/folders/Inbox/"
        first = milliseconds(lambda: host.request("PROPFIND", path, MESSAGE_LIST), 1)
        again = milliseconds(lambda: host.request("PROPFIND", path, MESSAGE_LIST), 5)
        report(f"HTTPMail list of {count} messages, first", first)
        report(f"HTTPMail list of {count} messages, headers known", again)
