"""CalDAV through the host: a month of a big calendar, a multiget of 100, GET and PUT of one, each on calendars of
500, 5,000 and 50,000 events. Times are the median of several sequential requests. The listing of entity tags is
dav_listing_bench.py's."""
import contextlib
import http.client
import os
import statistics
import tempfile
import time

from host import JO, Host, basic
from unflushed import unflushed

LOGS_OFF = {"Debug Enabled": 0, "Activity Log Enabled": 0, "W3C Logging Enabled": 0}
CALENDAR = f"/dav/calendars/user/{JO}/Calendar/"
SIZES = [int(size) for size in os.environ.get("CALDAV_BENCH_SIZES", "500,5000,50000").split(",") if size]
HEADERS = {"Authorization": basic(JO), "Content-Type": "text/xml", "Depth": "1"}


def event(number):
    # One event every 6.6 hours from 2020 on: about 110 in a month.
    start = time.gmtime(1577836800 + number * 23760)
    stamp = time.strftime("%Y%m%dT%H%M%SZ", start)
    return (f"BEGIN:VEVENT\r\nUID:bench-{number}\r\nDTSTAMP:20200101T000000Z\r\nDTSTART:{stamp}\r\n"
            f"DURATION:PT1H\r\nSUMMARY:Event {number}\r\nEND:VEVENT\r\n")


def calendar(events):
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//EN\r\n" + "".join(events) + "END:VCALENDAR\r\n"


class Client:
    def __init__(self, host):
        self.port = host.port

    def request(self, method, path, body=None, headers=None):
        with contextlib.closing(http.client.HTTPConnection("127.0.0.1", self.port, timeout=600)) as connection:
            connection.request(method, path, body.encode() if isinstance(body, str) else body, HEADERS | (headers or {}))
            response = connection.getresponse()
            data = response.read()
            assert response.status < 300, (method, path, response.status, data[:300])
            return data

    def median_ms(self, method, path, body=None, headers=None, repeat=7):
        times = []
        for _ in range(repeat):
            begun = time.perf_counter()
            self.request(method, path, body, headers)
            times.append((time.perf_counter() - begun) * 1000)
        return statistics.median(times)


def month_query():
    return ('<?xml version="1.0"?><C:calendar-query xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav"><D:prop>'
            '<D:getetag/><C:calendar-data/></D:prop><C:filter><C:comp-filter name="VCALENDAR"><C:comp-filter '
            'name="VEVENT"><C:time-range start="20200301T000000Z" end="20200401T000000Z"/></C:comp-filter>'
            "</C:comp-filter></C:filter></C:calendar-query>")


def multiget(ids):
    hrefs = "".join(f"<D:href>{CALENDAR}bench-{number}.ics</D:href>" for number in ids)
    return ('<?xml version="1.0"?><C:calendar-multiget xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav">'
            f"<D:prop><D:getetag/><C:calendar-data/></D:prop>{hrefs}</C:calendar-multiget>")


def measure(size):
    with tempfile.TemporaryDirectory() as folder, Host(folder, service=LOGS_OFF) as host:
        client = Client(host)
        with unflushed(host):
            for first in range(0, size, 5000):
                client.request("PUT", f"/calendars/{JO}/", calendar(event(n) for n in range(first, min(size, first + 5000))))
        results = {
            "one month with data": client.median_ms("REPORT", CALENDAR, month_query()),
            "multiget of 100": client.median_ms("REPORT", CALENDAR, multiget(range(100, 200))),
            "GET of one": client.median_ms("GET", CALENDAR + "bench-7.ics"),
            "PUT of one": client.median_ms("PUT", CALENDAR + "bench-7.ics", calendar([event(7)]),
                                           {"Content-Type": "text/calendar"}),
        }
    for name, milliseconds in results.items():
        print(f"{size:>6} events  {name:28}{milliseconds:10.1f} ms")


if __name__ == "__main__":
    for size in SIZES:
        measure(size)
