"""The cost of a text-match through the host: an addressbook-query over 10,000 cards of an address book and over
10,000 entries of the address list, and a calendar-query of a month over 50,000 events, each printed beside the same
query without the text-match, in a data folder as `ombrelin-admin init` makes it. Times are the median of several
sequential requests; every answer is checked for the count that it must hold. The aim is that the text-match costs at
most twice the query without it. With BENCH_FIGURES naming a folder, the figures are left there as dav_filters.json
for the aims of the whole run (aims.py) instead."""
import contextlib
import os
import re
import sqlite3
import tempfile
import time

from aims import OURS, leave_figures, print_aims
from caldav_bench import BOOK, CALENDAR, Client, fill_address_book, fill_calendar, month_query
from host import JO, Host
from unflushed import unflushed

CARDS = int(os.environ.get("DAV_FILTERS_BENCH_CARDS", "10000"))
EVENTS = int(os.environ.get("DAV_FILTERS_BENCH_EVENTS", "50000"))
LOGS_OFF = {"Debug Enabled": 0, "Activity Log Enabled": 0, "W3C Logging Enabled": 0}
ADDRESS_LIST = f"/dav/addressbooks/user/{JO}/%24VCFROOT/"
RESPONSE = re.compile(rb"<D:response>")
REPEATS = 7


def card_query(text_match=""):
    """What a client asks when it looks a person up: the tag and the card of each that matches."""
    test = (f'<C:prop-filter name="FN"><C:text-match match-type="contains">{text_match}</C:text-match>'
            "</C:prop-filter>") if text_match else ""
    return ('<?xml version="1.0"?><C:addressbook-query xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:carddav">'
            f"<D:prop><D:getetag/><C:address-data/></D:prop><C:filter>{test}</C:filter></C:addressbook-query>")


def month_query_matching(text):
    return month_query().replace(
        '<C:time-range start="20200301T000000Z" end="20200401T000000Z"/>',
        '<C:time-range start="20200301T000000Z" end="20200401T000000Z"/><C:prop-filter name="SUMMARY">'
        f"<C:text-match>{text}</C:text-match></C:prop-filter>")


def fill_address_list(host, size):
    """Entries of the address list, each with a name and an address, as the directory provider holds them; the answer
    is how many entries the list then has."""
    postoffice = JO.split("@")[1]
    properties = []
    for number in range(size):
        properties += [(f"entry-{number}", "DISPLAYNAME", f"Person {number}"),
                       (f"entry-{number}", "EMAIL", f"person-{number}@{postoffice}")]
    with contextlib.closing(sqlite3.connect(host.data / "accounts.db")) as database, database:
        database.executemany("INSERT INTO directory_entries (id, postoffice) VALUES (?, ?)",
                             [(f"entry-{number}", postoffice) for number in range(size)])
        database.executemany("INSERT INTO directory_properties (entry, name, value) VALUES (?, ?, ?)", properties)
        return database.execute("SELECT count(*) FROM directory_entries WHERE postoffice = ?", (postoffice,)).fetchone()[0]


def timed(client, collection, body, expected):
    def query():
        data = client.request("REPORT", collection, body)
        found = len(RESPONSE.findall(data))
        assert found == expected, f"{found} responses, not {expected}"

    times = []
    for _ in range(REPEATS):
        begun = time.perf_counter()
        query()
        times.append((time.perf_counter() - begun) * 1000)
    return sorted(times)[len(times) // 2]


def in_month(count):
    # As caldav_bench.py fills them: one event every 6.6 hours from 2020 on, an hour long.
    return [n for n in range(count) if 1583020800 - 3600 < 1577836800 + n * 23760 < 1585699200]


def measure():
    figures = {}
    with tempfile.TemporaryDirectory() as folder, Host(folder, service=LOGS_OFF) as host:
        client = Client(host)
        with unflushed(host):
            fill_address_book(client, host, CARDS)
            fill_calendar(client.request, 0, EVENTS)
        entries = fill_address_list(host, CARDS)
        # The one card named "Card 4242", and the entries whose names begin with "Person 42".
        wanted = sum(1 for n in range(CARDS) if str(n).startswith("4242"))
        listed = sum(1 for n in range(CARDS) if str(n).startswith("42"))
        month = in_month(EVENTS)
        matching = sum(1 for n in month if f"Event {n}".startswith("Event 2"))
        works = [
            (f"addressbook-query of {CARDS:,} cards", BOOK, card_query(), CARDS,
             card_query("Card 4242"), wanted),
            (f"address list query of {CARDS:,} entries", ADDRESS_LIST, card_query(), entries,
             card_query("Person 42"), listed),
            (f"calendar-query of a month in {EVENTS:,} events", CALENDAR, month_query(), len(month),
             month_query_matching("Event 2"), matching),
        ]
        for work, collection, plain, plain_count, matched, matched_count in works:
            without = timed(client, collection, plain, plain_count)
            with_match = timed(client, collection, matched, matched_count)
            figures[f"DAV {work}"] = {OURS: without}
            figures[f"DAV {work} with a text-match"] = {OURS: with_match}
            print(f"{work:48}{without:10.1f} ms   with a text-match {with_match:10.1f} ms"
                  f"   ({with_match / without:.2f} times)")
    return figures


if __name__ == "__main__":
    results = measure()
    if not leave_figures("dav_filters.json", results):
        print_aims(results)
