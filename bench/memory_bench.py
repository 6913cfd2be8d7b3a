"""The host's memory over a long run of mixed requests: OPTIONS, a PROPFIND of a calendar, a GET, a multiget and a PUT
of its events, and an ActiveSync Sync without news. Prints the resident size at each tenth of the run; it should stay
flat once the caches are warm. MEMORY_BENCH_REQUESTS sets the length of the run (50,000), MEMORY_BENCH_THREADS how many
clients send at once (8; only the first of them syncs, as one device does)."""
import contextlib
import http.client
import itertools
import os
import tempfile
import threading

from activesync import Collection, Device, encode, sync, sync_body
from caldav_bench import CALENDAR, calendar, event, multiget
from host import JO, Host, basic

LOGS_OFF = {"Debug Enabled": 0, "Activity Log Enabled": 0, "W3C Logging Enabled": 0}
REQUESTS = int(os.environ.get("MEMORY_BENCH_REQUESTS", "50000"))
THREADS = int(os.environ.get("MEMORY_BENCH_THREADS", "8"))
DAV = {"Authorization": basic(JO), "Content-Type": "text/xml", "Depth": "1"}


def resident_mb(pid):
    fields = dict(line.split(":", 1) for line in open(f"/proc/{pid}/status"))
    return int(fields["VmRSS"].split()[0]) / 1024


def main():
    with tempfile.TemporaryDirectory() as folder, Host(folder, service=LOGS_OFF) as host:
        def send(method, path, body=None, headers=None):
            with contextlib.closing(http.client.HTTPConnection("127.0.0.1", host.port, timeout=600)) as connection:
                connection.request(method, path, body.encode() if isinstance(body, str) else body, DAV | (headers or {}))
                response = connection.getresponse()
                response.read()
                assert response.status < 300, (method, path, response.status)

        send("PUT", f"/calendars/{JO}/", calendar(event(n) for n in range(500)))
        device = Device(host)
        device.folder_sync()
        inbox = Collection("Inbox")
        sync(device, inbox)
        sync(device, inbox)
        quiet_sync = encode("Sync", sync_body([inbox.request()]))
        requests = [
            lambda: send("OPTIONS", "/"),
            lambda: send("PROPFIND", CALENDAR, '<?xml version="1.0"?><D:propfind xmlns:D="DAV:"><D:prop><D:getetag/>'
                                               "</D:prop></D:propfind>"),
            lambda: send("GET", CALENDAR + "bench-7.ics"),
            lambda: send("REPORT", CALENDAR, multiget(range(100, 110))),
            lambda: send("PUT", CALENDAR + "bench-8.ics", calendar([event(8)]), {"Content-Type": "text/calendar"}),
        ]
        pid = host.process.pid
        sizes = [resident_mb(pid)]
        sent = itertools.count(1)
        lock = threading.Lock()

        def client(first):
            mine = requests + [lambda: device.send("Sync", quiet_sync)] if first else requests
            for request in itertools.cycle(mine):
                with lock:
                    number = next(sent)
                if number > REQUESTS:
                    return
                request()
                if number % (REQUESTS // 10) == 0:
                    sizes.append(resident_mb(pid))

        clients = [threading.Thread(target=client, args=(n == 0,)) for n in range(THREADS)]
        for thread in clients:
            thread.start()
        for thread in clients:
            thread.join()
        print(f"{f'{REQUESTS} mixed requests, resident MB at each tenth':50}" + " ".join(f"{s:.0f}" for s in sizes))


if __name__ == "__main__":
    main()
