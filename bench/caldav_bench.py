"""CalDAV and CardDAV through the host: a month of a big calendar, a multiget of 100, GET of one event, and the writes
of one event and of one card (a PUT that replaces it, a PUT of a new one, a DELETE), each on calendars and address
books of 500, 5,000 and 50,000 items, in a data folder as `ombrelin-admin init` makes it. Times are the median of
several sequential requests. The last lines give each write at the largest size over the same at the smallest, against
the aim that a change costs the same at any size. The listing of entity tags is dav_listing_bench.py's."""
import contextlib
import http.client
import itertools
import os
import statistics
import tempfile
import time

from host import JO, Host, basic
from unflushed import unflushed

LOGS_OFF = {"Debug Enabled": 0, "Activity Log Enabled": 0, "W3C Logging Enabled": 0}
CALENDAR = f"/dav/calendars/user/{JO}/Calendar/"
SIZES = [int(size) for size in os.environ.get("CALDAV_BENCH_SIZES", "500,5000,50000").split(",") if size]
BOOK = f"/dav/addressbooks/user/{JO}/Contacts/"
HEADERS = {"Authorization": basic(JO), "Content-Type": "text/xml", "Depth": "1"}
ICS = {"Content-Type": "text/calendar"}
VCF = {"Content-Type": "text/vcard"}
WRITES = ["PUT of one event", "PUT of a new event", "DELETE of an event", "PUT of one card", "PUT of a new card",
          "DELETE of a card"]
AIM = 1.5
WRITE_REPEATS = 15  # the machine's other work moves a write more than a read


def event(number):
    # One event every 6.6 hours from 2020 on: about 110 in a month.
    start = time.gmtime(1577836800 + number * 23760)
    stamp = time.strftime("%Y%m%dT%H%M%SZ", start)
    return (f"BEGIN:VEVENT\r\nUID:bench-{number}\r\nDTSTAMP:20200101T000000Z\r\nDTSTART:{stamp}\r\n"
            f"DURATION:PT1H\r\nSUMMARY:Event {number}\r\nEND:VEVENT\r\n")


def card(number):
    return (f"BEGIN:VCARD\r\nVERSION:3.0\r\nUID:card-{number}\r\nFN:Card {number}\r\nN:{number};Card;;;\r\n"
            f"EMAIL:card-{number}@example.test\r\nEND:VCARD\r\n")


def stored_card(number):
    # As the host stores card(number).
    return (f"BEGIN:VCARD\r\nVERSION:2.1\r\nUID:card-{number}\r\nEMAIL;PREF;INTERNET:card-{number}@example.test\r\n"
            f"FN:Card {number}\r\nN:{number};Card;;;\r\nREV:20200101T000000\r\nEND:VCARD\r\n")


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
        return median_ms(lambda: self.request(method, path, body, headers), repeat)


def median_ms(work, repeat):
    times = []
    for _ in range(repeat):
        begun = time.perf_counter()
        work()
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


def fill_calendar(request, begin, end):
    """Events `begin` to `end` imported into the calendar by `request`, 5,000 to a PUT."""
    for first in range(begin, end, 5000):
        request("PUT", f"/calendars/{JO}/", calendar(event(n) for n in range(first, min(end, first + 5000))))


def fill_address_book(client, host, size):
    """Cards written straight into the store, as the host stores them, and indexed once by a listing."""
    client.request("PUT", BOOK + "card-0.vcf", card(0), VCF)
    contacts = host.mailbox() / "Contacts"
    for number in range(1, size):
        (contacts / f"card-{number}.vcf").write_bytes(stored_card(number).encode())
    (contacts / "_index.xml").unlink()
    client.request("PROPFIND", BOOK)


def measure(size):
    with tempfile.TemporaryDirectory() as folder, Host(folder, service=LOGS_OFF) as host:
        client = Client(host)
        with unflushed(host):
            fill_calendar(client.request, 0, size)
            fill_address_book(client, host, size)
        new, gone = itertools.count(size), itertools.count(11, 3)

        def new_event():
            number = next(new)
            return client.request("PUT", CALENDAR + f"bench-{number}.ics", calendar([event(number)]), ICS)

        def new_card():
            number = next(new)
            return client.request("PUT", BOOK + f"card-{number}.vcf", card(number), VCF)

        results = {
            "one month with data": client.median_ms("REPORT", CALENDAR, month_query()),
            "multiget of 100": client.median_ms("REPORT", CALENDAR, multiget(range(100, 200))),
            "GET of one": client.median_ms("GET", CALENDAR + "bench-7.ics"),
            "PUT of one event": client.median_ms("PUT", CALENDAR + "bench-7.ics", calendar([event(7)]), ICS, WRITE_REPEATS),
            "PUT of a new event": median_ms(new_event, WRITE_REPEATS),
            "DELETE of an event": median_ms(lambda: client.request("DELETE", CALENDAR + f"bench-{next(gone)}.ics"),
                                            WRITE_REPEATS),
            "PUT of one card": client.median_ms("PUT", BOOK + "card-7.vcf", card(7), VCF, WRITE_REPEATS),
            "PUT of a new card": median_ms(new_card, WRITE_REPEATS),
            "DELETE of a card": median_ms(lambda: client.request("DELETE", BOOK + f"card-{next(gone)}.vcf"),
                                          WRITE_REPEATS),
        }
    for name, milliseconds in results.items():
        print(f"{size:>6} items   {name:28}{milliseconds:10.1f} ms")
    return results


def aims(measured):
    small, large = min(measured), max(measured)
    if small == large:
        return
    print(f"\nThe aims: each write at {large:,} items over the same at {small:,}")
    for name in WRITES:
        ratio = measured[large][name] / measured[small][name]
        print(f"{name:28}{measured[large][name]:8.1f} / {measured[small][name]:6.1f} ms{ratio:7.2f}   "
              f"aim: within {AIM}x   {'holds' if ratio <= AIM else 'misses'}")


if __name__ == "__main__":
    aims({size: measure(size) for size in SIZES})
