"""CalDAV through python3-caldav and raw requests: items, queries, versions, shares and scheduling."""
import datetime
import re
import urllib.parse
import xml.etree.ElementTree as ElementTree

import caldav
import pytest

from host import JO, PASSWORD
from shares import AL, share_calendar

CALENDAR = f"/dav/calendars/user/{JO}/Calendar/"
TASKS = f"/dav/calendars/user/{JO}/Tasks/"
OUTBOX = f"/dav/calendars/user/{JO}/Outbox$/"


def event(uid, start="20240301T100000Z", end="20240301T110000Z", extra=""):
    return (
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VEVENT\r\n"
        f"UID:{uid}\r\nDTSTAMP:20240101T000000Z\r\nDTSTART:{start}\r\nDTEND:{end}\r\nSUMMARY:Event {uid}\r\n{extra}"
        "END:VEVENT\r\nEND:VCALENDAR\r\n"
    )


def test_python_caldav_saves_searches_and_deletes(host):
    client = caldav.DAVClient(host.url + "/dav/", username=JO, password=PASSWORD)
    calendars = {calendar.name: calendar for calendar in client.principal().calendars()}
    assert {"Calendar [jo]", "Tasks [jo]"} <= calendars.keys()
    calendar, tasks = calendars["Calendar [jo]"], calendars["Tasks [jo]"]

    calendar.save_event(event("march"))
    calendar.save_event(event("across", "20240331T230000Z", "20240401T010000Z"))
    calendar.save_event(event("april", "20240410T100000Z", "20240410T110000Z"))
    calendar.save_event(event("weekly", "20230102T090000Z", "20230102T100000Z", "RRULE:FREQ=WEEKLY\r\n"))
    tasks.save_todo("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VTODO\r\nUID:chore\r\n"
                    "DTSTAMP:20240101T000000Z\r\nSUMMARY:Chore\r\nEND:VTODO\r\nEND:VCALENDAR\r\n")

    def uids(found):
        return sorted(item.vobject_instance.vevent.uid.value for item in found)

    # An event that overlaps the range is found, one that lies outside it is not, and a series always is.
    march = calendar.date_search(datetime.datetime(2024, 3, 1), datetime.datetime(2024, 4, 1))
    assert uids(march) == ["across", "march", "weekly"]
    assert uids(calendar.events()) == ["across", "april", "march", "weekly"]
    assert [todo.vobject_instance.vtodo.summary.value for todo in tasks.todos()] == ["Chore"]
    assert calendar.todos() == []

    calendar.event_by_uid("march").delete()
    assert uids(calendar.events()) == ["across", "april", "weekly"]


def test_python_caldav_finds_items_under_names_of_its_own(host):
    client = caldav.DAVClient(host.url + "/dav/", username=JO, password=PASSWORD)
    calendar = client.calendar(url=host.url + CALENDAR)
    url = host.url + CALENDAR + "Planung%20S%C3%BCd.ics"
    caldav.Event(client, url=url, data=event("named-uid"), parent=calendar).save()

    def path(found):
        return urllib.parse.unquote(urllib.parse.urlsplit(str(found)).path)

    (found,) = calendar.events()
    assert path(found.url) == path(url) == CALENDAR + "Planung Süd.ics"
    assert found.icalendar_component["UID"] == "named-uid"
    found.icalendar_component["SUMMARY"] = "Moved"
    found.save()
    assert str(calendar.event_by_url(url).load().icalendar_component["SUMMARY"]) == "Moved"
    assert [path(item.url) for item in calendar.events()] == [path(url)]
    calendar.event_by_url(url).delete()
    assert calendar.events() == []


BERLIN = (
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
    "DTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\nBEGIN:STANDARD\r\n"
    "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nDTSTART:19701025T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\n"
    "END:STANDARD\r\nEND:VTIMEZONE\r\n"
)


def calendar_of(*blocks):
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n" + BERLIN + "".join(blocks) + "END:VCALENDAR\r\n"


def test_a_time_range_finds_a_series_only_where_one_of_its_occurrences_falls(host):
    # Mondays at nine in Berlin, four times: 18 March (08:00 UTC), 25 March left out, 1 April moved to 2 April at
    # two, and 8 April, by then in summer time (07:00 UTC).
    standup = calendar_of(
        "BEGIN:VEVENT\r\nUID:standup\r\nDTSTAMP:20240101T000000Z\r\nDTSTART;TZID=Europe/Berlin:20240318T090000\r\n"
        "DTEND;TZID=Europe/Berlin:20240318T091500\r\nRRULE:FREQ=WEEKLY;COUNT=4\r\n"
        "EXDATE;TZID=Europe/Berlin:20240325T090000\r\nSUMMARY:Stand-up\r\nEND:VEVENT\r\n",
        "BEGIN:VEVENT\r\nUID:standup\r\nDTSTAMP:20240101T000000Z\r\n"
        "RECURRENCE-ID;TZID=Europe/Berlin:20240401T090000\r\nDTSTART;TZID=Europe/Berlin:20240402T140000\r\n"
        "DTEND;TZID=Europe/Berlin:20240402T141500\r\nSUMMARY:Stand-up, moved\r\nEND:VEVENT\r\n")
    birthday = calendar_of("BEGIN:VEVENT\r\nUID:birthday\r\nDTSTAMP:20240101T000000Z\r\nDTSTART;VALUE=DATE:20200615\r\n"
                           "DTEND;VALUE=DATE:20200616\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:Birthday\r\nEND:VEVENT\r\n")
    # Dates of their own and no rule: 6 May at ten in Berlin (08:00 UTC), and 20 May.
    dentist = calendar_of("BEGIN:VEVENT\r\nUID:dentist\r\nDTSTAMP:20240101T000000Z\r\n"
                          "DTSTART;TZID=Europe/Berlin:20240506T100000\r\nDTEND;TZID=Europe/Berlin:20240506T110000\r\n"
                          "RDATE;TZID=Europe/Berlin:20240520T100000\r\nSUMMARY:Dentist\r\nEND:VEVENT\r\n")
    # Once, and moved from 10 to 12 May.
    moved = calendar_of("BEGIN:VEVENT\r\nUID:moved\r\nDTSTAMP:20240101T000000Z\r\nDTSTART:20240510T080000Z\r\n"
                        "DTEND:20240510T090000Z\r\nSUMMARY:Once\r\nEND:VEVENT\r\n",
                        "BEGIN:VEVENT\r\nUID:moved\r\nDTSTAMP:20240101T000000Z\r\nRECURRENCE-ID:20240510T080000Z\r\n"
                        "DTSTART:20240512T080000Z\r\nDTEND:20240512T090000Z\r\nSUMMARY:Once, moved\r\nEND:VEVENT\r\n")
    for name, text in (("standup", standup), ("birthday", birthday), ("dentist", dentist), ("moved", moved)):
        assert host.request("PUT", CALENDAR + name + ".ics", text).status == 201

    client = caldav.DAVClient(host.url + "/dav/", username=JO, password=PASSWORD)
    calendar = client.calendar(url=host.url + CALENDAR)

    def found(start, end):
        hit = calendar.date_search(datetime.datetime(*start), datetime.datetime(*end), expand=False)
        return sorted(item.vobject_instance.vevent.uid.value for item in hit)

    assert found((2024, 3, 18, 7, 30), (2024, 3, 18, 8, 30)) == ["standup"]
    assert found((2024, 3, 25), (2024, 3, 26)) == []
    assert found((2024, 4, 1), (2024, 4, 2)) == []
    assert found((2024, 4, 2, 11), (2024, 4, 2, 13)) == ["standup"]
    assert found((2024, 4, 8, 6, 30), (2024, 4, 8, 7, 30)) == ["standup"]
    assert found((2024, 4, 8, 7, 30), (2024, 4, 8, 8, 30)) == []
    assert found((2024, 4, 15), (2024, 4, 16)) == []
    assert found((2024, 6, 15, 10), (2024, 6, 15, 11)) == ["birthday"]
    assert found((2024, 6, 16, 10), (2024, 6, 16, 11)) == []
    assert found((2024, 5, 6, 7, 30), (2024, 5, 6, 8, 30)) == ["dentist"]
    assert found((2024, 5, 13), (2024, 5, 14)) == []
    assert found((2024, 5, 20, 7, 30), (2024, 5, 20, 8, 30)) == ["dentist"]
    assert found((2024, 5, 10), (2024, 5, 11)) == []
    assert found((2024, 5, 12), (2024, 5, 13)) == ["moved"]

    # A row written before rows told of extra dates is judged from the event's own text.
    host.stop()
    index = host.mailbox() / "Calendar/_index.xml"
    older, marks = re.subn(r"<EXTRAOCCURRENCES>\d</EXTRAOCCURRENCES>", "", index.read_text())
    assert marks == 4
    index.write_text(older)
    host.start()
    assert found((2024, 5, 20, 7, 30), (2024, 5, 20, 8, 30)) == ["dentist"]
    assert found((2024, 5, 13), (2024, 5, 14)) == []


def in_range(host, collection, component, start, end):
    """The texts of the items of one kind that a calendar-query finds between start and end."""
    query = ('<C:calendar-query xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav"><D:prop><C:calendar-data/>'
             f'</D:prop><C:filter><C:comp-filter name="VCALENDAR"><C:comp-filter name="{component}">'
             f'<C:time-range start="{start}" end="{end}"/></C:comp-filter></C:comp-filter></C:filter>'
             "</C:calendar-query>")
    answer = host.request("REPORT", collection, query, {"Depth": "1"})
    assert answer.status == 207
    data = ElementTree.fromstring(answer.body).iter("{urn:ietf:params:xml:ns:caldav}calendar-data")
    return [element.text for element in data]


def test_a_time_range_finds_tasks_by_their_dates(host):
    def task(uid, lines):
        return ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VTODO\r\n"
                f"UID:{uid}\r\nDTSTAMP:20240101T000000Z\r\nSUMMARY:{uid}\r\n{lines}END:VTODO\r\nEND:VCALENDAR\r\n")

    tasks = {"due": "DUE:20240410T170000Z\r\n", "started": "DTSTART:20240301T090000Z\r\nDUE:20240305T170000Z\r\n",
             "undated": "", "done": "COMPLETED:20240410T120000Z\r\n"}
    for uid, lines in tasks.items():
        assert host.request("PUT", TASKS + uid + ".ics", task(uid, lines)).status == 201

    def found(start, end):
        texts = in_range(host, TASKS, "VTODO", start, end)
        return sorted(text.split("SUMMARY:")[1].split()[0] for text in texts)

    assert found("20240410T000000Z", "20240411T000000Z") == ["done", "due", "undated"]
    assert found("20240302T000000Z", "20240303T000000Z") == ["started", "undated"]
    assert found("20240501T000000Z", "20240502T000000Z") == ["undated"]


def test_a_time_range_finds_each_event_where_it_lies_as_the_calendar_changes(host):
    def query(start, end):
        return sorted(re.search(r"\nUID:(\S+)", text)[1] for text in in_range(host, CALENDAR, "VEVENT", start, end))

    def put(uid, start, end, extra=""):
        assert host.request("PUT", CALENDAR + uid + ".ics", event(uid, start, end, extra)).status in (200, 201, 204)

    put("short", "20240310T100000Z", "20240310T110000Z")
    put("half-year", "20240101T000000Z", "20240630T000000Z")
    put("edge", "20240331T230000Z", "20240401T010000Z")
    put("instant", "20240401T000000Z", "20240401T000000Z")
    put("next-year", "20250101T100000Z", "20250101T110000Z")
    put("weekly", "20230102T090000Z", "20230102T100000Z", "RRULE:FREQ=WEEKLY\r\n")
    ranges = {
        "march": ("20240301T000000Z", "20240401T000000Z"),
        "first of april": ("20240401T000000Z", "20240402T000000Z"),
        "after short": ("20240310T110000Z", "20240310T120000Z"),
        "july": ("20240701T000000Z", "20240801T000000Z"),
        "new year": ("20250101T000000Z", "20250102T000000Z"),
    }
    before = {"march": ["edge", "half-year", "short", "weekly"], "first of april": ["edge", "half-year", "instant", "weekly"],
              "after short": ["half-year"], "july": ["weekly"], "new year": ["next-year"]}
    assert {name: query(*span) for name, span in ranges.items()} == before

    # Moved, deleted and added: each query finds the calendar as it is now.
    put("short", "20240401T120000Z", "20240401T130000Z")
    put("half-year", "20240601T000000Z", "20240801T000000Z")
    assert host.request("DELETE", CALENDAR + "edge.ics").status == 204
    put("added", "20240720T100000Z", "20240720T110000Z")
    after = {"march": ["weekly"], "first of april": ["instant", "short", "weekly"],
             "after short": [],
             "july": ["added", "half-year", "weekly"], "new year": ["next-year"]}
    assert {name: query(*span) for name, span in ranges.items()} == after


def test_python_caldav_reads_the_busy_time_of_a_calendar(host):
    client = caldav.DAVClient(host.url + "/dav/", username=JO, password=PASSWORD)
    calendar = client.calendar(url=host.url + CALENDAR)
    calendar.save_event(event("busy"))
    calendar.save_event(event("maybe", "20240301T120000Z", "20240301T130000Z", "STATUS:TENTATIVE\r\n"
                              "X-MICROSOFT-CDO-BUSYSTATUS:TENTATIVE\r\n"))
    calendar.save_event(event("free", "20240301T140000Z", "20240301T150000Z", "TRANSP:TRANSPARENT\r\n"))
    calendar.save_event(event("daily", "20240225T080000Z", "20240225T083000Z", "RRULE:FREQ=DAILY;COUNT=10\r\n"))
    calendar.save_event(event("extra", "20240220T160000Z", "20240220T170000Z", "RDATE:20240301T160000Z\r\n"))

    found = calendar.freebusy_request(datetime.datetime(2024, 3, 1), datetime.datetime(2024, 3, 2))
    busy = found.vobject_instance.vfreebusy
    assert busy.dtstart.value.date() == datetime.date(2024, 3, 1)
    periods = {(line.params.get("FBTYPE", ["BUSY"])[0], period[0].hour) for line in busy.contents["freebusy"]
               for period in line.value}
    assert periods == {("BUSY", 8), ("BUSY", 10), ("BUSY-TENTATIVE", 12), ("BUSY", 16)}
    assert host.request("REPORT", CALENDAR, '<C:free-busy-query xmlns:C="urn:ietf:params:xml:ns:caldav"/>',
                        {"Depth": "1"}).status == 400


def test_versions_names_and_missing_items(host):
    put = host.request("PUT", CALENDAR + "v.ics", event("v"))
    assert put.status == 201 and "ETag" not in put.headers  # stored under a name of its own
    got = host.request("GET", CALENDAR + "v.ics")
    assert got.status == 200 and "UID:v\r\n" in got.text
    tag = got.headers["ETag"]
    stored = tag.strip('"').rsplit("-", 1)[0]
    assert stored.endswith(".CAL")

    # Replacing under the current tag works once; the old tag then fails and changes nothing.
    replaced = host.request("PUT", CALENDAR + stored, event("v", extra="LOCATION:One\r\n"), {"If-Match": tag})
    assert replaced.status == 204 and "ETag" not in replaced.headers  # not stored as it was sent
    assert host.request("GET", CALENDAR + stored).headers["ETag"] not in (None, tag)
    assert host.request("PUT", CALENDAR + stored, event("v", extra="LOCATION:Two\r\n"), {"If-Match": tag}).status == 412
    assert host.request("DELETE", CALENDAR + stored, headers={"If-Match": tag}).status == 412
    assert "LOCATION:One" in host.request("GET", CALENDAR + stored).text

    whole = host.request("GET", CALENDAR)
    assert whole.status == 200 and whole.text.count("BEGIN:VEVENT") == 1 and "ETag" not in whole.headers
    assert host.request("DELETE", CALENDAR + "v.ics").status == 204
    for name in ("v.ics", stored, "missing.ics"):
        assert host.request("GET", CALENDAR + name).status == 404
    assert host.request("DELETE", CALENDAR + "missing.ics").status == 404
    assert host.request("PUT", CALENDAR + "empty.ics", "").status == 201
    assert not list((host.mailbox() / "Calendar").glob("*.CAL"))


def test_a_calendar_that_cannot_be_one_item_is_refused_and_nothing_is_stored(host):
    def adding(calendar, block):
        return calendar.replace("END:VCALENDAR", block + "END:VCALENDAR")

    other_event = "BEGIN:VEVENT" + event("two").split("BEGIN:VEVENT")[1].split("END:VCALENDAR")[0]
    same_task = "BEGIN:VTODO\r\nUID:mixed\r\nDTSTAMP:20240101T000000Z\r\nSUMMARY:T\r\nEND:VTODO\r\n"
    journal = event("j").replace("VEVENT", "VJOURNAL")
    cases = [
        (event("nul", extra="LOCATION:a\0b\r\n"), None, 403, "valid-calendar-data"),
        (event("bell", extra="LOCATION:a\x07b\r\n"), None, 403, "valid-calendar-data"),
        (event("half")[:-len("END:VCALENDAR\r\n")], None, 403, "valid-calendar-data"),
        (event("twice") * 2, None, 403, "valid-calendar-data"),
        (event("method").replace("VERSION:2.0", "VERSION:2.0\r\nMETHOD:REQUEST"), None, 403,
         "valid-calendar-object-resource"),
        (adding(event("one"), other_event), None, 403, "valid-calendar-object-resource"),
        (adding(event("mixed"), same_task), None, 403, "valid-calendar-object-resource"),
        (journal, None, 403, "supported-calendar-component"),
        (event("plain"), {"Content-Type": "text/plain"}, 415, "supported-calendar-data"),
    ]
    for body, headers, status, condition in cases:
        answer = host.request("PUT", CALENDAR + "refused.ics", body, headers)
        assert answer.status == status, body
        error = ElementTree.fromstring(answer.body)
        assert error.tag == "{DAV:}error" and [child.tag for child in error] == [
            "{urn:ietf:params:xml:ns:caldav}" + condition], body
    assert not list((host.mailbox() / "Calendar").glob("*.CAL")) and not list((host.mailbox() / "Tasks").glob("*.TSK"))
    typed = {"Content-Type": "text/calendar; charset=utf-8"}
    assert host.request("PUT", CALENDAR + "fine.ics", event("fine", extra="DESCRIPTION:a\tb\r\n"), typed).status == 201


def test_items_are_read_back_in_utf8(host):
    task = ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VTODO\r\nUID:café\r\n"
            "DTSTAMP:20240101T000000Z\r\nSUMMARY:Café ☕\r\nEND:VTODO\r\nEND:VCALENDAR\r\n")
    assert host.request("PUT", TASKS + "caf%C3%A9.ics", task).status == 201
    got = host.request("GET", TASKS + "caf%C3%A9.ics")
    assert got.status == 200 and got.headers["ETag"].strip('"').split("-")[0].endswith(".TSK")
    assert "SUMMARY:Café ☕\r\n" in got.text and "QUOTED-PRINTABLE" not in got.text


def test_a_published_calendar_is_deleted_by_its_name(host):
    published = f"/calendars/{JO}/team.ics"
    assert host.request("PUT", published, event("team")).status == 201
    assert host.request("GET", published).status == 200
    assert host.request("DELETE", published).status == 204
    assert host.request("GET", published).status == 404


def test_mkcalendar_and_proppatch(host):
    assert host.request("MKCALENDAR", f"/dav/calendars/user/{JO}/New/").status == 403
    body = ('<?xml version="1.0"?><D:propertyupdate xmlns:D="DAV:" xmlns:A="http://apple.com/ns/ical/"><D:set><D:prop>'
            '<A:calendar-color>#FF0000FF</A:calendar-color><D:displayname>Mine</D:displayname></D:prop></D:set>'
            "</D:propertyupdate>")
    answer = host.request("PROPPATCH", CALENDAR, body)
    assert answer.status == 207
    echoed = ElementTree.fromstring(answer.body).find(".//{DAV:}prop")
    assert [child.tag for child in echoed] == ["{http://apple.com/ns/ical/}calendar-color", "{DAV:}displayname"]
    asked = ('<?xml version="1.0"?><D:propfind xmlns:D="DAV:" xmlns:A="http://apple.com/ns/ical/"><D:prop>'
             "<A:calendar-color/></D:prop></D:propfind>")
    found = ElementTree.fromstring(host.request("PROPFIND", CALENDAR, asked, {"Depth": "0"}).body)
    assert found.findtext(".//{http://apple.com/ns/ical/}calendar-color") == "#FF0000FF"
    assert host.request("PROPPATCH", CALENDAR, "not xml").status == 400


@pytest.mark.parametrize("rights", [None, "R", "F"])
def test_shares(start_host, rights):
    host = start_host(mailboxes=[JO, AL])
    share_calendar(host, rights)
    shared = f"/dav/calendars/user/{AL}/Calendar/"
    assert host.request("PUT", shared + "x.ics", event("x"), user=AL).status == 201
    read = host.request("GET", shared + "x.ics")
    written = host.request("PUT", shared + "y.ics", event("y"))
    acl = host.request("ACL", shared, "<D:acl xmlns:D=\"DAV:\"/>")
    deleted = host.request("DELETE", shared + "x.ics")
    # A colour or a name is the caller's own option of the folder, so reading the calendar is enough to set one.
    colour = ('<D:propertyupdate xmlns:D="DAV:" xmlns:A="http://apple.com/ns/ical/"><D:set><D:prop>'
              "<A:calendar-color>#00FF00FF</A:calendar-color></D:prop></D:set></D:propertyupdate>")
    patched = host.request("PROPPATCH", shared, colour)
    assert (read.status, written.status, acl.status, deleted.status, patched.status) == {
        None: (403, 403, 403, 403, 403), "R": (200, 403, 403, 403, 207), "F": (200, 201, 200, 204, 207)}[rights]
    left = [file.read_text() for file in (host.mailbox(AL) / "Calendar").glob("*.CAL")]
    assert len(left) == 1 and ("Event y" in left[0]) == (rights == "F")


def test_a_saved_meeting_sends_one_invitation(start_host):
    host = start_host(mailboxes=[JO, AL])
    meeting = event("meet", extra=f"ORGANIZER:mailto:{JO}\r\nATTENDEE;PARTSTAT=ACCEPTED:mailto:{JO}\r\n"
                                  f"ATTENDEE;CN=Al:mailto:{AL}\r\n")
    assert host.request("PUT", CALENDAR + "meet.ics", meeting).status == 201
    assert host.request("PUT", CALENDAR + "meet.ics", meeting).status == 204
    spooled = host.spool()
    assert len(spooled) == 1
    command, message = spooled[0]
    assert f"Recipients=[SMTP:{AL}]" in command
    assert b'name="invite.ics"' in message and b"METHOD:REQUEST" in message and f"From: {JO}".encode() in message


FREE_BUSY_EVENTS = [  # (name, DTSTART, DTEND, more lines, the type of the periods it fills, those periods)
    ("busy", ":20240301T100000Z", ":20240301T110000Z", "", "BUSY", "20240301T100000Z/20240301T110000Z"),
    ("confirmed", ":20240301T111500Z", ":20240301T114500Z", "STATUS:CONFIRMED\r\n", "BUSY",
     "20240301T111500Z/20240301T114500Z"),
    ("opaque", ":20240301T120000Z", ":20240301T123000Z", "TRANSP:OPAQUE\r\n", "BUSY",
     "20240301T120000Z/20240301T123000Z"),
    ("maybe", ":20240301T130000Z", ":20240301T133000Z", "STATUS:TENTATIVE\r\n", "BUSY-TENTATIVE",
     "20240301T130000Z/20240301T133000Z"),
    ("away", ":20240301T140000Z", ":20240301T150000Z", "X-MICROSOFT-CDO-BUSYSTATUS:OOF\r\n", "BUSY-UNAVAILABLE",
     "20240301T140000Z/20240301T150000Z"),
    ("free", ":20240301T150000Z", ":20240301T153000Z", "X-MICROSOFT-CDO-BUSYSTATUS:FREE\r\n", None, None),
    ("open", ":20240301T160000Z", ":20240301T170000Z", "TRANSP:TRANSPARENT\r\n", None, None),
    ("called-off", ":20240301T170000Z", ":20240301T180000Z", "STATUS:CANCELLED\r\n", None, None),
    ("floating", ":20240301T180000", ":20240301T183000", "", "BUSY", "20240301T180000Z/20240301T183000Z"),
    ("late-start", ":20240229T220000Z", ":20240301T013000Z", "", "BUSY", "20240301T000000Z/20240301T013000Z"),
    ("whole-day", ";VALUE=DATE:20240302", ";VALUE=DATE:20240303", "", "BUSY", "20240302T000000Z/20240303T000000Z"),
    ("day-before", ";VALUE=DATE:20240229", ";VALUE=DATE:20240301", "", None, None),
    # A series of three: the first is moved, the second called off, and a date added.
    ("series", ":20240301T070000Z", ":20240301T073000Z",
     "RRULE:FREQ=DAILY;COUNT=3\r\nRDATE:20240301T200000Z\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nUID:series\r\n"
     "RECURRENCE-ID:20240301T070000Z\r\nDTSTAMP:20240101T000000Z\r\nDTSTART:20240301T080000Z\r\n"
     "DTEND:20240301T083000Z\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nUID:series\r\nRECURRENCE-ID:20240302T070000Z\r\n"
     "DTSTAMP:20240101T000000Z\r\nDTSTART:20240302T070000Z\r\nDTEND:20240302T073000Z\r\nSTATUS:CANCELLED\r\n",
     "BUSY", "20240301T080000Z/20240301T083000Z,20240301T200000Z/20240301T203000Z"),
]


def test_free_busy_leaves_no_busy_period_out(start_host):
    host = start_host(mailboxes=[JO, AL])
    calendar = f"/dav/calendars/user/{AL}/Calendar/"
    for name, start, end, more, _, _ in FREE_BUSY_EVENTS:
        text = event(name, extra=more).replace("DTSTART:20240301T100000Z", "DTSTART" + start).replace(
            "DTEND:20240301T110000Z", "DTEND" + end)
        assert host.request("PUT", calendar + name + ".ics", text, user=AL).status == 201, name
    report = host.request("REPORT", calendar, '<C:free-busy-query xmlns:C="urn:ietf:params:xml:ns:caldav">'
                          '<C:time-range start="20240301T000000Z" end="20240303T000000Z"/></C:free-busy-query>',
                          {"Depth": "1"}, user=AL)
    asked = ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nMETHOD:REQUEST\r\nBEGIN:VFREEBUSY\r\n"
             "UID:fb-2\r\nDTSTAMP:20240101T000000Z\r\nDTSTART:20240301T000000Z\r\nDTEND:20240303T000000Z\r\n"
             f"ORGANIZER:mailto:{JO}\r\nATTENDEE:mailto:{AL}\r\nEND:VFREEBUSY\r\nEND:VCALENDAR\r\n")
    posted = host.request("POST", OUTBOX, asked, {"Content-Type": "text/calendar"})
    outbox = ElementTree.fromstring(posted.body).findtext(".//{urn:ietf:params:xml:ns:caldav}calendar-data")
    for answer in (report.text, outbox):
        periods = {(kind, period) for kind, text in re.findall(r"FREEBUSY;FBTYPE=([A-Z-]+):(\S+)", answer)
                   for period in text.split(",")}
        expected = {(kind, period) for *_, kind, periods in FREE_BUSY_EVENTS if kind for period in periods.split(",")}
        assert periods == expected, answer


def test_free_busy_of_the_outbox(start_host):
    host = start_host(mailboxes=[JO, AL])
    assert host.request("PUT", f"/dav/calendars/user/{AL}/Calendar/busy.ics", event("busy"), user=AL).status == 201
    pencilled = event("maybe", "20240301T130000Z", "20240301T140000Z", "STATUS:TENTATIVE\r\n")
    assert host.request("PUT", f"/dav/calendars/user/{AL}/Calendar/maybe.ics", pencilled, user=AL).status == 201
    request = ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nMETHOD:REQUEST\r\nBEGIN:VFREEBUSY\r\n"
               f"UID:fb-1\r\nDTSTAMP:20240101T000000Z\r\nDTSTART:20240301T000000Z\r\nDTEND:20240302T000000Z\r\n"
               f"ORGANIZER:mailto:{JO}\r\nATTENDEE:mailto:{AL}\r\nATTENDEE:mailto:nobody@nowhere.test\r\n"
               "END:VFREEBUSY\r\nEND:VCALENDAR\r\n")
    answer = host.request("POST", OUTBOX, request, {"Content-Type": "text/calendar"})
    assert answer.status == 200
    caldav_ns = "{urn:ietf:params:xml:ns:caldav}"
    responses = ElementTree.fromstring(answer.body).findall(f"{caldav_ns}response")
    # Each recipient is answered, one that names nobody here too.
    assert [(response.findtext(f"{caldav_ns}recipient"), response.findtext(f"{caldav_ns}request-status"))
            for response in responses] == [(f"mailto:{AL}", "2.0;Success"),
                                           ("mailto:nobody@nowhere.test", "3.7;Invalid calendar user")]
    assert responses[1].find(f"{caldav_ns}calendar-data") is None
    data = responses[0].findtext(f"{caldav_ns}calendar-data")
    assert "\nFREEBUSY;FBTYPE=BUSY:20240301T100000Z/20240301T110000Z\n" in data
    assert "\nFREEBUSY;FBTYPE=BUSY-TENTATIVE:20240301T130000Z/20240301T140000Z\n" in data
    assert "METHOD:REPLY" in data and f"ATTENDEE:mailto:{AL}" in data

    # An invitation posted to the Outbox goes to those who have not accepted yet.
    invitation = event("invite", extra=f"ORGANIZER:mailto:{JO}\r\nATTENDEE;PARTSTAT=ACCEPTED:mailto:{JO}\r\n"
                                        f"ATTENDEE;PARTSTAT=NEEDS-ACTION:mailto:{AL}\r\n")
    assert host.request("POST", OUTBOX, invitation).status == 200
    assert [command.count("[SMTP:") for command, _ in host.spool()] == [2]  # the sender and Al
    assert f"Recipients=[SMTP:{AL}]" in host.spool()[0][0]

    assert host.request("POST", OUTBOX, "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n").status == 404
    assert host.request("POST", CALENDAR, request).status != 200


BOOK = f"/dav/addressbooks/user/{JO}/Contacts/"


def card(uid, name="Ann"):
    return f"BEGIN:VCARD\r\nVERSION:3.0\r\nUID:{uid}\r\nFN:{name}\r\nN:{name};;;;\r\nEND:VCARD\r\n"


@pytest.mark.parametrize("collection, text, condition", [
    (CALENDAR, lambda summary: event("dup-uid", extra=f"LOCATION:{summary}\r\n"), "urn:ietf:params:xml:ns:caldav"),
    (TASKS, lambda summary: event("dup-uid").replace("VEVENT", "VTODO").replace("DTEND", f"X-NOTE:{summary}\r\nDUE"),
     "urn:ietf:params:xml:ns:caldav"),
    (BOOK, lambda summary: card("dup-uid", summary), "urn:ietf:params:xml:ns:carddav"),
])
def test_a_uid_belongs_to_one_item_of_a_collection(host, collection, text, condition):
    suffix = ".vcf" if collection == BOOK else ".ics"
    assert host.request("PUT", collection + "first" + suffix, text("First")).status == 201
    before = host.request("GET", collection + "first" + suffix)

    # A second URL for the same UID takes nothing over, and is told which item holds it.
    refused = host.request("PUT", collection + "second" + suffix, text("Second"))
    assert refused.status == 403
    error = ElementTree.fromstring(refused.body).find(f"{{{condition}}}no-uid-conflict")
    assert error.findtext("{DAV:}href") == collection + "first" + suffix
    after = host.request("GET", collection + "first" + suffix)
    assert (after.status, after.headers["ETag"], after.body) == (200, before.headers["ETag"], before.body)
    assert host.request("GET", collection + "second" + suffix).status == 404
    assert host.request("DELETE", collection + "second" + suffix).status == 404
    assert host.request("GET", collection + "first" + suffix).status == 200

    # Nor may an item take the UID of another by an edit.
    assert host.request("PUT", collection + "third" + suffix, text("Third").replace("dup-uid", "own-uid")).status == 201
    assert host.request("PUT", collection + "third" + suffix, text("Third")).status == 403
    # The item that holds it is edited under its own name.
    assert host.request("PUT", collection + "first" + suffix, text("Edited")).status == 204


@pytest.mark.parametrize("collection, text", [
    (CALENDAR, event("team")),
    (BOOK, card("person")),
])
def test_an_item_put_under_a_name_without_a_suffix_is_served_there(host, collection, text):
    url = collection + "team-meeting"
    assert host.request("PUT", url, text).status == 201
    got = host.request("GET", url)
    assert got.status == 200 and "UID:" in got.text
    listing = host.request("PROPFIND", collection, '<propfind xmlns="DAV:"><prop><getetag/><getcontenttype/></prop>'
                           "</propfind>", {"Depth": "1"})
    entries = {response.findtext("{DAV:}href"): response for response in
               ElementTree.fromstring(listing.body).findall("{DAV:}response")}
    assert set(entries) == {collection, url}
    assert entries[url].findtext(".//{DAV:}getetag") == got.headers["ETag"]
    assert entries[url].findtext(".//{DAV:}getcontenttype") == got.headers["Content-Type"]
    single = host.request("PROPFIND", url, '<propfind xmlns="DAV:"><prop><getetag/></prop></propfind>', {"Depth": "0"})
    assert single.status == 207 and f"<D:href>{url}</D:href>" in single.text
    assert host.request("DELETE", url).status == 204
    assert host.request("GET", url).status == 404


@pytest.mark.parametrize("collection, component", [(CALENDAR, "VTODO"), (TASKS, "VEVENT")])
def test_a_component_that_the_collection_does_not_take_is_refused_and_nothing_is_stored(host, collection, component):
    text = event("misplaced").replace("VEVENT", component)
    refused = host.request("PUT", collection + "misplaced.ics", text)
    assert refused.status == 403
    assert ElementTree.fromstring(refused.body).find("{urn:ietf:params:xml:ns:caldav}supported-calendar-component") is not None
    assert host.request("GET", collection + "misplaced.ics").status == 404
    assert host.request("DELETE", collection + "misplaced.ics").status == 404
