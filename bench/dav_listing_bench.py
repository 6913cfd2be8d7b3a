"""A calendar's listing through the host: the PROPFIND with which clients learn every item's entity tag, at three sizes."""
import http.client
import statistics
import tempfile
import time

from host import JO, Host, basic
from unflushed import unflushed

LOGS_OFF = {"Debug Enabled": 0, "Activity Log Enabled": 0, "W3C Logging Enabled": 0}
COLLECTION = "/dav/calendars/user/jo@example.test/Calendar/"
ETAGS = '<?xml version="1.0"?><propfind xmlns="DAV:"><prop><getetag/><resourcetype/></prop></propfind>'


def calendar(first, events):
    lines = ["BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//bench//EN"]
    for number in range(first, first + events):
        day = 1 + number % 28
        lines += ["BEGIN:VEVENT", f"UID:bench-{number}@example.test", f"DTSTART:2027{1 + number // 28 % 12:02}{day:02}T090000Z",
                  f"DTEND:2027{1 + number // 28 % 12:02}{day:02}T100000Z", f"SUMMARY:Event {number}", "END:VEVENT"]
    return "\r\n".join(lines + ["END:VCALENDAR", ""])


def timed(host, method, path, body, headers, times):
    durations = []
    for _ in range(times):
        connection = http.client.HTTPConnection("127.0.0.1", host.port)
        start = time.perf_counter()
        connection.request(method, path, body, {"Authorization": basic(JO)} | headers)
        response = connection.getresponse()
        response.read()
        durations.append(time.perf_counter() - start)
        connection.close()
        assert response.status == 207, response.status
    return statistics.median(durations) * 1000


def measure(events):
    with tempfile.TemporaryDirectory() as folder, Host(folder, service=LOGS_OFF) as host:
        # In parts, as an import saves the folder's index once.
        with unflushed(host):
            for first in range(0, events, 500):
                part = calendar(first, min(500, events - first))
                assert host.request("PUT", "/calendars/jo@example.test/", part).status == 201
        listing = timed(host, "PROPFIND", COLLECTION, ETAGS, {"Depth": "1"}, 5)
        single = timed(host, "PROPFIND", COLLECTION, ETAGS, {"Depth": "0"}, 20)
    print(f"{'PROPFIND of every entity tag, ' + str(events) + ' events':50}{listing:10.1f} ms")
    print(f"{'PROPFIND of the calendar alone, ' + str(events) + ' events':50}{single:10.1f} ms")


for size in (500, 5000, 50000):
    measure(size)
