"""What calendar-query, addressbook-query and the multigets answer: exactly the objects that a filter matches, the
parts of each that the request asks for, a refusal naming the precondition for what cannot be applied, and an answer
for every href. Through python3-caldav where it asks, and raw where a client sends what no library here builds."""
import datetime
import re
import xml.etree.ElementTree as ElementTree

import caldav
import pytest

from host import JO, PASSWORD

CALENDAR = f"/dav/calendars/user/{JO}/Calendar/"
TASKS = f"/dav/calendars/user/{JO}/Tasks/"
BOOK = f"/dav/addressbooks/user/{JO}/Contacts/"
DAV, CALDAV, CARDDAV = "{DAV:}", "{urn:ietf:params:xml:ns:caldav}", "{urn:ietf:params:xml:ns:carddav}"
NAMESPACES = 'xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav"'
CARD_NAMESPACES = 'xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:carddav"'


def calendar(*blocks):
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n" + "".join(blocks) + "END:VCALENDAR\r\n"


def block(kind, uid, *lines):
    return f"BEGIN:{kind}\r\nUID:{uid}\r\nDTSTAMP:20240101T000000Z\r\n" + "".join(f"{line}\r\n" for line in lines) + \
        f"END:{kind}\r\n"


EVENTS = {
    "review": calendar(block("VEVENT", "review", "DTSTART:20240301T100000Z", "DTEND:20240301T110000Z",
                             "SUMMARY:Design Review", "LOCATION;LANGUAGE=en:Room 4", "CATEGORIES:WORK",
                             "BEGIN:VALARM", "ACTION:DISPLAY", "TRIGGER:-PT30M", "END:VALARM")),
    "lunch": calendar(block("VEVENT", "lunch", "DTSTART:20240302T120000Z", "DTEND:20240302T130000Z",
                            "SUMMARY:lunch with Ann")),
    # Daily at nine from 1 January, ten times; from the 5th on at three.
    "standup": calendar(block("VEVENT", "standup", "DTSTART:20240101T090000Z", "DTEND:20240101T091500Z",
                              "RRULE:FREQ=DAILY;COUNT=10", "SUMMARY:Stand-up"),
                        block("VEVENT", "standup", "RECURRENCE-ID;RANGE=THISANDFUTURE:20240105T090000Z",
                              "DTSTART:20240105T150000Z", "DTEND:20240105T151500Z", "SUMMARY:Stand-up, afternoons")),
}
TASK_TEXTS = {
    "milk": calendar(block("VTODO", "milk", "DUE:20240305T170000Z", "SUMMARY:Buy milk", "STATUS:NEEDS-ACTION",
                           "BEGIN:VALARM", "ACTION:DISPLAY", "TRIGGER;VALUE=DATE-TIME:20240304T090000Z", "END:VALARM")),
    "bins": calendar(block("VTODO", "bins", "DTSTART:20240101T090000Z", "DUE:20240101T100000Z", "RRULE:FREQ=WEEKLY",
                           "SUMMARY:Bins out")),
    "taxes": calendar(block("VTODO", "taxes", "DUE:20240131T170000Z", "SUMMARY:Taxes", "STATUS:COMPLETED",
                            "COMPLETED:20240130T120000Z")),
}


@pytest.fixture
def filled(host):
    for name, text in EVENTS.items():
        assert host.request("PUT", f"{CALENDAR}{name}.ics", text).status == 201
    for name, text in TASK_TEXTS.items():
        assert host.request("PUT", f"{TASKS}{name}.ics", text).status == 201
    return host


def report(host, collection, body, status=207):
    answer = host.request("REPORT", collection, body, {"Depth": "1", "Content-Type": "text/xml"})
    assert answer.status == status, answer.text
    return answer


def responses(answer):
    """Each response's href with its status and the texts of its calendar or address data."""
    found = {}
    for response in ElementTree.fromstring(answer.body).findall(f"{DAV}response"):
        data = response.find(f".//{CALDAV}calendar-data")
        if data is None:
            data = response.find(f".//{CARDDAV}address-data")
        status = response.findtext(f"{DAV}status") or response.findtext(f"{DAV}propstat/{DAV}status")
        found[response.findtext(f"{DAV}href")] = (status, data.text if data is not None else None)
    return found


def names(answer):
    return {href.rsplit("/", 1)[1].removesuffix(".ics").removesuffix(".vcf") for href in responses(answer)}


def calendar_query(inner, data="<C:calendar-data/>"):
    return (f'<C:calendar-query {NAMESPACES}><D:prop><D:getetag/>{data}</D:prop><C:filter>'
            f'<C:comp-filter name="VCALENDAR">{inner}</C:comp-filter></C:filter></C:calendar-query>')


# Each filter, in the collection it is asked of, with what it must find there: nothing more, nothing less.
CALENDAR_CASES = [
    (CALENDAR, "", {"review", "lunch", "standup"}),
    (CALENDAR, '<C:comp-filter name="VEVENT"/>', {"review", "lunch", "standup"}),
    (CALENDAR, '<C:comp-filter name="VTODO"/>', set()),
    (CALENDAR, '<C:comp-filter name="VEVENT"><C:prop-filter name="SUMMARY"><C:text-match>design review'
               '</C:text-match></C:prop-filter></C:comp-filter>', {"review"}),
    (CALENDAR, '<C:comp-filter name="VEVENT"><C:prop-filter name="SUMMARY"><C:text-match collation="i;octet">'
               'Lunch</C:text-match></C:prop-filter></C:comp-filter>', set()),
    (CALENDAR, '<C:comp-filter name="VEVENT"><C:prop-filter name="SUMMARY"><C:text-match negate-condition="yes">'
               'stand</C:text-match></C:prop-filter></C:comp-filter>', {"review", "lunch"}),
    (CALENDAR, '<C:comp-filter name="VEVENT"><C:prop-filter name="CATEGORIES"><C:is-not-defined/>'
               '</C:prop-filter></C:comp-filter>', {"lunch", "standup"}),
    (CALENDAR, '<C:comp-filter name="VEVENT"><C:prop-filter name="LOCATION"><C:param-filter name="LANGUAGE">'
               '<C:text-match>en</C:text-match></C:param-filter></C:prop-filter></C:comp-filter>', {"review"}),
    (CALENDAR, '<C:comp-filter name="VEVENT"><C:comp-filter name="VALARM"/></C:comp-filter>', {"review"}),
    (CALENDAR, '<C:comp-filter name="VEVENT"><C:comp-filter name="VALARM"><C:time-range start="20240301T093000Z" '
               'end="20240301T094000Z"/></C:comp-filter></C:comp-filter>', {"review"}),
    (CALENDAR, '<C:comp-filter name="VEVENT"><C:time-range start="20240302T000000Z"/></C:comp-filter>',
     {"lunch"}),
    (CALENDAR, '<C:comp-filter name="VEVENT"><C:time-range end="20240102T000000Z"/></C:comp-filter>', {"standup"}),
    (CALENDAR, '<C:comp-filter name="VEVENT"><C:time-range start="20240107T144500Z" end="20240107T153000Z"/>'
               '</C:comp-filter>', {"standup"}),
    (CALENDAR, '<C:comp-filter name="VEVENT"><C:time-range start="20240107T084500Z" end="20240107T093000Z"/>'
               '</C:comp-filter>', set()),
    (CALENDAR, '<C:comp-filter name="VEVENT"><C:prop-filter name="DTSTART"><C:time-range start="20240302T000000Z" '
               'end="20240303T000000Z"/></C:prop-filter></C:comp-filter>', {"lunch"}),
    (TASKS, '<C:comp-filter name="VTODO"/>', {"milk", "bins", "taxes"}),
    (TASKS, '<C:comp-filter name="VEVENT"/>', set()),
    (TASKS, '<C:comp-filter name="VTODO"><C:time-range start="20240408T000000Z" end="20240409T000000Z"/>'
            '</C:comp-filter>', {"bins"}),
    (TASKS, '<C:comp-filter name="VTODO"><C:comp-filter name="VALARM"><C:time-range start="20240304T000000Z" '
            'end="20240305T000000Z"/></C:comp-filter></C:comp-filter>', {"milk"}),
    (TASKS, '<C:comp-filter name="VTODO"><C:prop-filter name="COMPLETED"><C:is-not-defined/></C:prop-filter>'
            '<C:prop-filter name="STATUS"><C:text-match negate-condition="yes">CANCELLED</C:text-match>'
            '</C:prop-filter></C:comp-filter>', {"milk"}),
]


@pytest.mark.parametrize("collection, inner, wanted", CALENDAR_CASES)
def test_a_calendar_query_finds_exactly_what_its_filter_matches(filled, collection, inner, wanted):
    answer = report(filled, collection, calendar_query(inner))
    assert names(answer) == wanted
    for status, data in responses(answer).values():
        assert status == "HTTP/1.1 200 OK" and "BEGIN:VCALENDAR" in data


def test_python_caldav_searches_by_text_and_leaves_completed_tasks_out(filled):
    client = caldav.DAVClient(filled.url + "/dav/", username=JO, password=PASSWORD)
    events = client.calendar(url=filled.url + CALENDAR)
    tasks = client.calendar(url=filled.url + TASKS)

    found = events.search(event=True, summary="lunch")
    assert [item.icalendar_component["UID"] for item in found] == ["lunch"]
    assert events.search(event=True, summary="nobody") == []
    # Its todos() asks for tasks with no COMPLETED and a STATUS that is not COMPLETED or CANCELLED, then for those
    # without COMPLETED and STATUS, then for those that need action.
    assert sorted(str(todo.icalendar_component["UID"]) for todo in tasks.todos()) == ["bins", "milk"]
    assert sorted(str(todo.icalendar_component["UID"]) for todo in tasks.todos(include_completed=True)) == [
        "bins", "milk", "taxes"]


def test_python_caldav_expands_a_series_into_its_occurrences(filled):
    client = caldav.DAVClient(filled.url + "/dav/", username=JO, password=PASSWORD)
    events = client.calendar(url=filled.url + CALENDAR)
    found = events.search(start=datetime.datetime(2024, 1, 3, tzinfo=datetime.timezone.utc),
                          end=datetime.datetime(2024, 1, 7, tzinfo=datetime.timezone.utc), event=True, expand=True)
    starts = sorted(item.icalendar_component["DTSTART"].dt for item in found)
    assert [start.strftime("%d %H:%M") for start in starts] == ["03 09:00", "04 09:00", "05 15:00", "06 15:00"]
    for item in found:
        component = item.icalendar_component
        assert "RRULE" not in component and component["DTSTART"].dt.utcoffset() == datetime.timedelta(0)
        assert "RECURRENCE-ID" in component


def test_calendar_data_holds_only_what_it_asks_for(filled):
    data = ('<C:calendar-data><C:comp name="VCALENDAR"><C:prop name="VERSION"/><C:comp name="VEVENT">'
            '<C:prop name="SUMMARY"/><C:prop name="UID"/><C:prop name="DESCRIPTION" novalue="yes"/></C:comp>'
            '</C:comp></C:calendar-data>')
    answer = report(filled, CALENDAR, calendar_query('<C:comp-filter name="VEVENT"><C:prop-filter name="UID">'
                                                     '<C:text-match>review</C:text-match></C:prop-filter>'
                                                     '</C:comp-filter>', data))
    ((status, text),) = responses(answer).values()
    assert text.replace("\r\n", "\n") == ("BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:review\n"
                                          "SUMMARY:Design Review\nEND:VEVENT\nEND:VCALENDAR\n")

    # Limited to a range, a series keeps its rule and only the overrides that change an occurrence in it.
    limited = ('<C:calendar-data><C:limit-recurrence-set start="20240101T000000Z" end="20240103T000000Z"/>'
               '</C:calendar-data>')
    multiget = (f'<C:calendar-multiget {NAMESPACES}><D:prop>{limited}</D:prop><D:href>{CALENDAR}standup.ics</D:href>'
                '</C:calendar-multiget>')
    ((status, text),) = responses(report(filled, CALENDAR, multiget)).values()
    assert text.count("BEGIN:VEVENT") == 1 and "RRULE:FREQ=DAILY;COUNT=10" in text

    # A range with one end cannot be expanded.
    bad = '<C:calendar-data><C:expand start="20240101T000000Z"/></C:calendar-data>'
    report(filled, CALENDAR, calendar_query('<C:comp-filter name="VEVENT"/>', bad), status=400)


@pytest.mark.parametrize("collection, inner, namespace, condition", [
    (CALENDAR, '<C:comp-filter name="VEVENT"><C:prop-filter name="SUMMARY"><C:text-match collation="i;klingon">x'
               '</C:text-match></C:prop-filter></C:comp-filter>', CALDAV, "supported-collation"),
    (CALENDAR, '<C:comp-filter name="VEVENT"><C:near-by/></C:comp-filter>', CALDAV, "supported-filter"),
    (CALENDAR, '<C:comp-filter name="VEVENT"><C:time-range/></C:comp-filter>', CALDAV, "valid-filter"),
])
def test_a_calendar_filter_that_cannot_be_applied_is_refused(filled, collection, inner, namespace, condition):
    answer = report(filled, collection, calendar_query(inner), status=403)
    assert ElementTree.fromstring(answer.body).find(f"{namespace}{condition}") is not None


def test_a_multiget_answers_every_href(filled):
    hrefs = [f"{CALENDAR}review.ics", f"{CALENDAR}gone.ics", f"{CALENDAR}lunch.ics"]
    body = (f'<C:calendar-multiget {NAMESPACES}><D:prop><D:getetag/></D:prop>'
            + "".join(f"<D:href>{href}</D:href>" for href in hrefs) + "</C:calendar-multiget>")
    assert {href: status for href, (status, _) in responses(report(filled, CALENDAR, body)).items()} == {
        hrefs[0]: "HTTP/1.1 200 OK", hrefs[1]: "HTTP/1.1 404 Not Found", hrefs[2]: "HTTP/1.1 200 OK"}

    # A client that refreshes what it knows learns of a deletion.
    client = caldav.DAVClient(filled.url + "/dav/", username=JO, password=PASSWORD)
    events = client.calendar(url=filled.url + CALENDAR)
    assert filled.request("DELETE", hrefs[2]).status == 204
    answer = responses(report(filled, CALENDAR, body))
    assert answer[hrefs[2]][0] == "HTTP/1.1 404 Not Found"
    assert sorted(str(item.url).rsplit("/", 1)[1] for item in events.events()) == ["review.ics", "standup.ics"]


def card(uid, *lines):
    return "BEGIN:VCARD\r\nVERSION:3.0\r\n" + f"UID:{uid}\r\n" + "".join(f"{line}\r\n" for line in lines) + \
        "END:VCARD\r\n"


CARDS = {
    "ann": card("ann", "FN:Ann Müller", "N:Müller;Ann;;;", "EMAIL;TYPE=WORK:ann@example.test", "TEL;TYPE=CELL:+49 1"),
    "bob": card("bob", "FN:Bob Stone", "N:Stone;Bob;;;", "EMAIL;TYPE=HOME:bob@home.test", "NICKNAME:bobby",
                "TEL;TYPE=WORK:+1 555"),
    "cat": card("cat", "FN:Cat", "N:;Cat;;;"),
}


@pytest.fixture
def book(host):
    for name, text in CARDS.items():
        assert host.request("PUT", f"{BOOK}{name}.vcf", text).status == 201
    return host


def card_query(filter_body, test="", limit="", data="<C:address-data/>"):
    return (f'<C:addressbook-query {CARD_NAMESPACES}><D:prop><D:getetag/>{data}</D:prop><C:filter{test}>'
            f"{filter_body}</C:filter>{limit}</C:addressbook-query>")


CARD_CASES = [
    ("", "", {"ann", "bob", "cat"}),
    ('<C:prop-filter name="FN"><C:text-match>ann müller</C:text-match></C:prop-filter>', "", {"ann"}),
    ('<C:prop-filter name="FN"><C:text-match collation="i;octet">ann</C:text-match></C:prop-filter>', "", set()),
    ('<C:prop-filter name="FN"><C:text-match match-type="equals">cat</C:text-match></C:prop-filter>', "", {"cat"}),
    ('<C:prop-filter name="FN"><C:text-match match-type="starts-with">bo</C:text-match></C:prop-filter>', "",
     {"bob"}),
    ('<C:prop-filter name="EMAIL"><C:text-match match-type="ends-with">.test</C:text-match></C:prop-filter>', "",
     {"ann", "bob"}),
    ('<C:prop-filter name="EMAIL"><C:is-not-defined/></C:prop-filter>', "", {"cat"}),
    ('<C:prop-filter name="TEL"><C:param-filter name="TYPE"><C:text-match match-type="equals">work'
     '</C:text-match></C:param-filter></C:prop-filter>', "", {"bob"}),
    ('<C:prop-filter name="TEL"><C:param-filter name="X-LABEL"><C:is-not-defined/></C:param-filter>'
     '</C:prop-filter>', "", {"ann", "bob"}),
    ('<C:prop-filter name="NICKNAME"/><C:prop-filter name="TEL"/>', "", {"ann", "bob"}),
    ('<C:prop-filter name="NICKNAME"/><C:prop-filter name="TEL"/>', ' test="allof"', {"bob"}),
    ('<C:prop-filter name="FN" test="allof"><C:text-match>b</C:text-match><C:text-match>stone</C:text-match>'
     '</C:prop-filter>', "", {"bob"}),
    ('<C:prop-filter name="FN"><C:text-match negate-condition="yes">a</C:text-match></C:prop-filter>', "", {"bob"}),
]


@pytest.mark.parametrize("filter_body, test, wanted", CARD_CASES)
def test_an_addressbook_query_finds_exactly_what_its_filter_matches(book, filter_body, test, wanted):
    answer = report(book, BOOK, card_query(filter_body, test))
    assert names(answer) == wanted
    for status, data in responses(answer).values():
        assert status == "HTTP/1.1 200 OK" and "BEGIN:VCARD" in data


def test_cards_are_cut_to_the_limit_and_to_the_asked_properties(book):
    answer = report(book, BOOK, card_query("", limit="<C:limit><C:nresults>2</C:nresults></C:limit>"))
    found = responses(answer)
    assert [status for status, _ in found.values()].count("HTTP/1.1 200 OK") == 2
    assert found[BOOK][0] == "HTTP/1.1 507 Insufficient Storage"
    assert ElementTree.fromstring(answer.body).find(f".//{DAV}number-of-matches-within-limits") is not None
    # Within its limit, a query is answered whole.
    assert BOOK not in responses(report(book, BOOK, card_query("", limit="<C:limit><C:nresults>3</C:nresults>"
                                                                         "</C:limit>")))

    data = '<C:address-data><C:prop name="FN"/><C:prop name="EMAIL"/></C:address-data>'
    answer = report(book, BOOK, card_query('<C:prop-filter name="UID"><C:text-match match-type="equals">bob'
                                           '</C:text-match></C:prop-filter>', data=data))
    ((status, text),) = responses(answer).values()
    lines = text.replace("\r\n", "\n").split("\n")
    assert lines[0] == "BEGIN:VCARD" and lines[-2] == "END:VCARD"
    assert {line.split(":")[0].split(";")[0] for line in lines[1:-2]} == {"FN", "EMAIL"}

    refused = report(book, BOOK, card_query('<C:prop-filter name="FN"><C:text-match collation="i;klingon">x'
                                            '</C:text-match></C:prop-filter>'), status=403)
    assert ElementTree.fromstring(refused.body).find(f"{CARDDAV}supported-collation") is not None


def test_the_address_list_is_searched_by_its_cards(start_host):
    host = start_host(mailboxes=[JO, "al@example.test", "ann@example.test"])
    address_list = f"/dav/addressbooks/user/{JO}/%24VCFROOT/"
    answer = report(host, address_list, card_query('<C:prop-filter name="EMAIL"><C:text-match match-type='
                                                   '"starts-with">a</C:text-match></C:prop-filter>'))
    emails = sorted(re.search(r"EMAIL[^:]*:(\S+)", data)[1] for _, data in responses(answer).values())
    assert emails == ["al@example.test", "ann@example.test"]
    cut = responses(report(host, address_list, card_query("", limit="<C:limit><C:nresults>1</C:nresults></C:limit>")))
    assert [status for status, _ in cut.values()] == ["HTTP/1.1 200 OK", "HTTP/1.1 507 Insufficient Storage"]
