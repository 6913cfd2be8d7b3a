"""One mailbox through three real clients: what CalDAV and CardDAV, ActiveSync and SyncML each write, the others read."""
import datetime
import io
import itertools
import os
import quopri
import re
import time
import urllib.parse
import xml.etree.ElementTree as ElementTree

import caldav
import pytest
from dateutil import rrule, tz

from activesync import Collection, Device, sync, sync_until_done
from host import JO, PASSWORD
from syncevolution import SyncEvolution
from test_activesync_calendar import zone

UTC = datetime.timezone.utc
DAV, CALDAV, CARDDAV = "{DAV:}", "{urn:ietf:params:xml:ns:caldav}", "{urn:ietf:params:xml:ns:carddav}"
FOLDERS = {"event": "Calendar", "task": "Tasks", "contact": "Contacts"}
DAV_FOLDERS = {"event": f"/dav/calendars/user/{JO}/Calendar/", "task": f"/dav/calendars/user/{JO}/Tasks/",
               "contact": f"/dav/addressbooks/user/{JO}/Contacts/"}


def instant(text):
    return datetime.datetime.strptime(text, "%Y%m%dT%H%M%SZ").replace(tzinfo=UTC)


# What each kind holds, as the clients must all read it back.
ITEMS = {
    "event": {"summary": "Review & plan", "start": instant("20270303T090000Z"), "end": instant("20270303T103000Z"),
              "description": "Bring the figures", "attendees": {"ann@example.test": "Ann Example"}},
    "task": {"summary": "Call Ann", "due": instant("20270310T160000Z"), "description": "About the fair"},
    "contact": {"names": ("Ann", "Example"), "phones": {"cell": "+49 170 1234567", "work": "+49 30 7654321"},
                "address": ("Hauptstraße 5", "Berlin", "10115", "Germany"),
                "emails": ("ann.home@example.test", "ann@example.test")},
}
EDITED = {
    "event": {**ITEMS["event"], "summary": "Review, moved", "start": instant("20270304T140000Z"),
              "end": instant("20270304T150000Z"), "attendees": {"bo@example.test": "Bo Other"}},
    "task": {**ITEMS["task"], "summary": "Call Ann again", "due": instant("20270317T160000Z")},
    "contact": {"names": ("Anna", "Example"), "phones": {"cell": "+49 170 7654321", "work": "+49 30 7654321"},
                "address": ("Ringstraße 9", "Köln", "50667", "Germany"), "emails": ("anna@example.test",)},
}


# The text forms of iCalendar and vCard, read with nothing of the server's.

def properties(text):
    """(name, parameters, value) of each line, unfolded, with quoted-printable decoded."""
    text = re.sub(r"\r?\n[ \t]", "", text)
    if "QUOTED-PRINTABLE" in text:
        text = re.sub(r"=\r?\n", "", text)
    found = []
    for line in text.splitlines():
        head, _, value = line.partition(":")
        name, *parameters = head.split(";")
        named = {}
        for parameter in parameters:
            key, _, given = parameter.partition("=")
            given = given.strip('"') if given else key.upper()
            named[key.upper()] = f"{named[key.upper()]},{given}" if key.upper() in named else given
        if named.get("ENCODING") == "QUOTED-PRINTABLE":
            value = quopri.decodestring(value).decode(named.get("CHARSET", "utf-8"))
        found.append((name.upper(), named, value))
    return found


def unescape(value):
    return re.sub(r"\\([\\;,nN])", lambda match: "\n" if match[1] in "nN" else match[1], value)


def component(text, name):
    """The properties of the first block `name`, and the zones that the text defines."""
    zones = tz.tzical(io.StringIO(text)) if "BEGIN:VTIMEZONE" in text else None
    lines = properties(text)
    begin = lines.index(next(line for line in lines if line[0] == "BEGIN" and line[2].upper() == name))
    block = list(itertools.takewhile(lambda line: line[0] != "END", lines[begin + 1:]))
    return block, zones


def moment(parameters, value, zones):
    """An iCalendar date-time as an instant."""
    if value.endswith("Z"):
        return instant(value)
    local = datetime.datetime.strptime(value[:15], "%Y%m%dT%H%M%S")
    assert "TZID" in parameters, f"a floating time {value}"
    return local.replace(tzinfo=zones.get(parameters["TZID"]))


def read_calendar(text, kind):
    block, zones = component(text, "VEVENT" if kind == "event" else "VTODO")
    values = {name: (parameters, value) for name, parameters, value in block}

    def at(name):
        return moment(*values[name], zones).astimezone(UTC)

    item = {"summary": unescape(values["SUMMARY"][1]), "description": unescape(values.get("DESCRIPTION", ({}, ""))[1])}
    if kind == "task":
        return item | {"due": at("DUE")}
    attendees = {}
    for name, parameters, value in block:
        if name == "ATTENDEE":
            attendees[re.sub(r"(?i)^mailto:", "", value)] = parameters.get("CN", "")
    return item | {"start": at("DTSTART"), "end": at("DTEND"), "attendees": attendees}


def read_card(text):
    lines = properties(text)
    [name] = [value for key, _, value in lines if key == "N"]
    family, given = name.split(";")[:2]
    phones = {}
    for key, parameters, value in lines:
        if key == "TEL":
            types = ",".join([parameters.get("TYPE", ""), *parameters]).lower()  # TYPE=CELL in 3.0, CELL in 2.1
            phones["cell" if "cell" in types else "work" if "work" in types else "home"] = value
    [address] = [value.split(";") for key, _, value in lines if key == "ADR"]
    street, city, _, code, country = (unescape(part) for part in address[2:7])
    emails = tuple(sorted(value for key, _, value in lines if key == "EMAIL"))
    return {"names": (unescape(given), unescape(family)), "phones": phones, "address": (street, city, code, country),
            "emails": emails}


def ical_time(when):
    return when.strftime("%Y%m%dT%H%M%SZ")


def ical(kind, item, uid):
    if kind == "contact":
        given, family = item["names"]
        street, city, code, country = item["address"]
        return (f"BEGIN:VCARD\r\nVERSION:3.0\r\nUID:{uid}\r\nN:{family};{given};;;\r\nFN:{given} {family}\r\n"
                f"TEL;TYPE=CELL:{item['phones']['cell']}\r\nTEL;TYPE=WORK:{item['phones']['work']}\r\n"
                f"ADR;TYPE=WORK:;;{street};{city};;{code};{country}\r\n"
                + "".join(f"EMAIL;TYPE=INTERNET:{email}\r\n" for email in item["emails"]) + "END:VCARD\r\n")
    block = "VEVENT" if kind == "event" else "VTODO"
    if kind == "event":
        times = f"DTSTART:{ical_time(item['start'])}\r\nDTEND:{ical_time(item['end'])}\r\n" + "".join(
            f"ATTENDEE;CN={name};ROLE=REQ-PARTICIPANT:mailto:{email}\r\n" for email, name in item["attendees"].items())
    else:
        times = f"DUE:{ical_time(item['due'])}\r\n"
    summary = item["summary"].replace(",", "\\,")
    return (f"BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Agreement//EN\r\nBEGIN:{block}\r\nUID:{uid}\r\n"
            f"DTSTAMP:20270101T000000Z\r\nSUMMARY:{summary}\r\nDESCRIPTION:{item['description']}\r\n{times}"
            f"END:{block}\r\nEND:VCALENDAR\r\n")


def read(kind, text):
    return read_card(text) if kind == "contact" else read_calendar(text, kind)


class DavClient:
    """CalDAV and CardDAV with plain requests."""

    def __init__(self, host):
        self.host = host

    def reported(self, kind):
        """{href: text} through the report that clients read a collection with."""
        if kind == "contact":
            namespace, asked = CARDDAV, "<C:addressbook-query {}><D:prop><C:address-data/></D:prop></C:addressbook-query>"
        else:
            namespace, asked = CALDAV, ("<C:calendar-query {}><D:prop><C:calendar-data/></D:prop><C:filter>"
                                        '<C:comp-filter name="VCALENDAR"/></C:filter></C:calendar-query>')
        body = asked.format(f'xmlns:D="DAV:" xmlns:C="{namespace[1:-1]}"')
        answer = self.host.request("REPORT", DAV_FOLDERS[kind], body, {"Depth": "1", "Content-Type": "text/xml"})
        assert answer.status == 207, answer.text
        data = "address-data" if kind == "contact" else "calendar-data"
        return {response.findtext(DAV + "href"): response.findtext(f".//{namespace}{data}")
                for response in ElementTree.fromstring(answer.body).iter(DAV + "response")}

    def items(self, kind):
        return [read(kind, text) for text in self.reported(kind).values()]

    def add(self, kind, item):
        suffix = ".vcf" if kind == "contact" else ".ics"
        assert self.host.request("PUT", DAV_FOLDERS[kind] + "made" + suffix, ical(kind, item, "dav-made")).status == 201

    def change(self, kind, item):
        [(href, text)] = self.reported(kind).items()
        [uid] = [value for name, _, value in properties(text) if name == "UID"]
        assert self.host.request("PUT", href, ical(kind, item, uid)).status in (200, 201, 204)

    def delete(self, kind):
        [href] = self.reported(kind)
        assert self.host.request("DELETE", href).status == 204


def elements(page, fields):
    return "".join(f"<{page}:{tag}>{text}</{page}:{tag}>" for tag, text in fields.items() if text is not None)


BODY = "<AirSyncBase:Body><AirSyncBase:Type>1</AirSyncBase:Type><AirSyncBase:Data>{}</AirSyncBase:Data></AirSyncBase:Body>"
UTC_ZONE = zone(0, name="Coordinated Universal Time")


def escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;")


def as_time(when, dashed=False):
    return when.strftime("%Y-%m-%dT%H:%M:%S.000Z" if dashed else "%Y%m%dT%H%M%SZ")


def as_data(kind, item):
    if kind == "contact":
        (given, family), (street, city, code, country) = item["names"], item["address"]
        return elements("Contacts", {
            "FirstName": given, "LastName": family, "MobilePhoneNumber": item["phones"]["cell"],
            "BusinessPhoneNumber": item["phones"]["work"], "BusinessStreet": street, "BusinessCity": city,
            "BusinessPostalCode": code, "BusinessCountry": country, "FileAs": f"{family}, {given}",
            # An empty element clears a place: a change without it keeps what the place held.
            **{f"Email{place}Address": email for place, email in enumerate((*item["emails"], "", "")[:3], 1)}})
    if kind == "task":
        due = as_time(item["due"], dashed=True)
        return elements("Tasks", {"Subject": escape(item["summary"]), "UTCDueDate": due, "DueDate": due,
                                  "Complete": "0"}) + BODY.format(escape(item["description"]))
    attendees = "".join("<Calendar:Attendee>" + elements("Calendar", {"Attendee_Email": email, "Attendee_Name": name})
                        + "</Calendar:Attendee>" for email, name in item["attendees"].items())
    return elements("Calendar", {"TimeZone": UTC_ZONE, "StartTime": as_time(item["start"]),
                                 "EndTime": as_time(item["end"]), "Subject": escape(item["summary"]),
                                 "BusyStatus": "2", "MeetingStatus": "1"}) + (
        f"<Calendar:Attendees>{attendees}</Calendar:Attendees>" + BODY.format(escape(item["description"])))


def as_item(kind, data):
    """What a device shows, in the common form."""
    if kind == "contact":
        names = ("FirstName", "LastName", "MobilePhoneNumber", "BusinessPhoneNumber", "BusinessStreet", "BusinessCity",
                 "BusinessPostalCode", "BusinessCountry")
        given, family, cell, work, *address = (data.findtext(name) for name in names)
        emails = tuple(sorted(filter(None, (data.findtext(f"Email{place}Address") for place in (1, 2, 3)))))
        return {"names": (given, family), "phones": {"cell": cell, "work": work}, "address": tuple(address),
                "emails": emails}
    item = {"summary": data.findtext("Subject"), "description": data.findtext("Body/Data", "")}
    if kind == "task":
        return item | {"due": datetime.datetime.strptime(data.findtext("DueDate"),
                                                         "%Y-%m-%dT%H:%M:%S.000Z").replace(tzinfo=UTC)}
    attendees = {attendee.findtext("Attendee_Email"): attendee.findtext("Attendee_Name")
                 for attendee in data.findall("Attendees/Attendee")}
    return item | {"start": instant(data.findtext("StartTime")), "end": instant(data.findtext("EndTime")),
                   "attendees": attendees}


class PhoneClient:
    """ActiveSync: each look is a new phone's first sync, so that it shows the store as it is now."""

    def __init__(self, host):
        self.host = host
        self.phones = (f"P{n}" for n in itertools.count())

    def synced(self, kind):
        device = Device(self.host, next(self.phones))
        collection = Collection(FOLDERS[kind])
        sync_until_done(device, collection)
        return device, collection

    def items(self, kind):
        return [as_item(kind, data) for data in self.synced(kind)[1].items.values()]

    def send(self, kind, device, collection, command):
        sync(device, collection, commands={collection: command})
        # A change or a deletion that worked may go unanswered.
        assert {status for _, status in collection.statuses} <= {"1", None}, collection.statuses

    def add(self, kind, item):
        self.send(kind, *self.synced(kind), f"<Add><ClientId>c1</ClientId><ApplicationData>{as_data(kind, item)}"
                                            "</ApplicationData></Add>")

    def change(self, kind, item):
        device, collection = self.synced(kind)
        [server_id] = collection.items
        self.send(kind, device, collection, f"<Change><ServerId>{server_id}</ServerId><ApplicationData>"
                                            f"{as_data(kind, item)}</ApplicationData></Change>")

    def delete(self, kind):
        device, collection = self.synced(kind)
        [server_id] = collection.items
        self.send(kind, device, collection, f"<Delete><ServerId>{server_id}</ServerId></Delete>")


class SyncMLClient:
    """SyncEvolution, which keeps each store as a folder of files."""

    # A device whose stores' names hold no "task" is taken to keep its tasks in its calendar.
    STORES = {"event": ("calendar", "cal"), "task": ("tasks", "task"), "contact": ("contacts", "card")}

    def __init__(self, host, folder, calendar_format="text/calendar"):
        self.client = SyncEvolution(host, folder / "phone")
        self.folders = {}
        self.edits = itertools.count(1)
        for kind, (name, uri) in self.STORES.items():
            self.folders[kind] = folder / name
            formats = ("text/vcard",) if kind == "contact" else (
                "text/calendar", f"syncFormat={calendar_format}", "forceSyncFormat=1")
            self.client.add_store(name, uri, self.folders[kind], *formats)
        self.last_sync = 0
        self.sync("slow")

    def sync(self, mode="two-way"):
        """The client's anchors count whole seconds, and the server takes a change under the anchor of the last sync
        for one that it has already seen: each sync starts in a second of its own."""
        time.sleep(max(0.0, int(self.last_sync) + 1 - time.time()))
        self.client.sync(mode)
        self.last_sync = time.time()

    def files(self, kind):
        return sorted(path for path in self.folders[kind].iterdir() if path.is_file())

    def items(self, kind):
        self.sync()
        return [read(kind, path.read_text()) for path in self.files(kind)]

    def write(self, path, text):
        """The client sees a change by the file's time, which counts whole seconds."""
        path.write_text(text)
        later = time.time() + 10 * next(self.edits)
        os.utime(path, (later, later))

    def add(self, kind, item):
        self.write(self.folders[kind] / "made", ical(kind, item, "phone-made"))
        self.sync()

    def change(self, kind, item):
        self.sync()
        [path] = self.files(kind)
        uid = next((value for name, _, value in properties(path.read_text()) if name == "UID"), "phone-made")
        self.write(path, ical(kind, item, uid))
        self.sync()

    def delete(self, kind):
        self.sync()
        [path] = self.files(kind)
        path.unlink()
        self.sync()


CLIENTS = ["dav", "activesync", "syncml"]


@pytest.mark.parametrize("calendar_format", ["text/calendar", "text/x-vcalendar"])
@pytest.mark.parametrize("kind", ITEMS)
@pytest.mark.parametrize("origin", CLIENTS)
def test_an_item_made_changed_and_deleted_in_one_protocol_reads_the_same_in_the_others(host, tmp_path, origin, kind,
                                                                                       calendar_format):
    clients = {"dav": DavClient(host), "activesync": PhoneClient(host),
               "syncml": SyncMLClient(host, tmp_path, calendar_format)}

    def shown(item):
        # Between iCalendar and vCalendar 1.0 the server changes the version and leaves attendee lines as they are,
        # in the form of the other version, where the other side's reader does not find the names.
        return {name: value for name, value in item.items() if name != "attendees" or calendar_format == "text/calendar"}

    # Made by the origin, changed by the next, deleted by the last.
    order = CLIENTS[CLIENTS.index(origin):] + CLIENTS[:CLIENTS.index(origin)]
    for step, (writer, expected) in enumerate(zip(order, (ITEMS[kind], EDITED[kind], None))):
        if step == 0:
            clients[writer].add(kind, expected)
        elif expected:
            clients[writer].change(kind, expected)
        else:
            clients[writer].delete(kind)
        for reader in order:
            if reader != writer:
                seen = [shown(item) for item in clients[reader].items(kind)]
                assert seen == ([shown(expected)] if expected else []), (writer, reader)


# Mondays at 09:00 in Berlin, from winter into summer time (the clocks go forward on 31 March 2030).
BERLIN = zone(-60, (10, 5, 0, 3), (3, 5, 0, 2), -60, "W. Europe Standard Time", "Daylight")
WEEKLY = {"TimeZone": BERLIN, "StartTime": "20300318T080000Z", "EndTime": "20300318T090000Z", "Subject": "Stand-up"}
WEEKLY_RULE = {"Recurrence_Type": "1", "Recurrence_Interval": "1", "Recurrence_DayOfWeek": "2",
               "Recurrence_Occurrences": "5"}


def test_a_weekly_series_from_a_phone_keeps_its_wall_clock_across_summer_time_for_an_independent_expander(host):
    phone = Device(host, "P1")
    calendar = Collection("Calendar")
    sync_until_done(phone, calendar)
    sync(phone, calendar, commands={calendar: f"<Add><ClientId>w</ClientId><ApplicationData>{elements('Calendar', WEEKLY)}"
                                              f"<Calendar:Recurrence>{elements('Calendar', WEEKLY_RULE)}"
                                              "</Calendar:Recurrence></ApplicationData></Add>"})
    assert calendar.statuses == [("Add", "1")]

    [text] = DavClient(host).reported("event").values()
    block, zones = component(text, "VEVENT")
    values = {name: (parameters, value) for name, parameters, value in block}
    start = moment(*values["DTSTART"], zones)
    rule = rrule.rrulestr(f"RRULE:{values['RRULE'][1]}", dtstart=start)
    berlin = tz.gettz("Europe/Berlin")
    expected = [datetime.datetime(2030, 3, day, 9, tzinfo=berlin) for day in (18, 25)] + [
        datetime.datetime(2030, 4, day, 9, tzinfo=berlin) for day in (1, 8, 15)]
    assert [occurrence.astimezone(UTC) for occurrence in rule] == [when.astimezone(UTC) for when in expected]
    # Eight o'clock in UTC before the change, seven after it.
    assert [occurrence.astimezone(UTC).hour for occurrence in rule] == [8, 8, 7, 7, 7]


# ActiveSync's importance, and the values of PRIORITY that iCalendar gives the same meaning.
IMPORTANCES = {"2": range(1, 5), "1": range(5, 6), "0": range(6, 10)}
DUE, START = datetime.datetime(2027, 3, 10, 16, tzinfo=UTC), datetime.datetime(2027, 3, 8, 7, tzinfo=UTC)


def test_tasks_and_events_are_the_same_items_with_the_same_identity_over_activesync_and_caldav(host):
    dav = {calendar.name: calendar for calendar in
           caldav.DAVClient(host.url + "/dav/", username=JO, password=PASSWORD).principal().calendars()}
    phone, tasks, calendar = Device(host, "P1"), Collection("Tasks"), Collection("Calendar")
    sync_until_done(phone, tasks)
    sync_until_done(phone, calendar)

    # A phone two hours ahead of UTC sends its wall clock beside the UTC forms.
    def task(importance):
        return elements("Tasks", {"Subject": f"Phone {importance}", "Importance": importance,
                                  "StartDate": as_time(START + datetime.timedelta(hours=2), dashed=True),
                                  "UTCStartDate": as_time(START, dashed=True),
                                  "DueDate": as_time(DUE + datetime.timedelta(hours=2), dashed=True),
                                  "UTCDueDate": as_time(DUE, dashed=True), "Complete": "0"})
    sync(phone, tasks, commands={tasks: "".join(f"<Add><ClientId>t{importance}</ClientId><ApplicationData>"
                                                f"{task(importance)}</ApplicationData></Add>" for importance in IMPORTANCES)})
    for priority in range(10):
        dav["Tasks [jo]"].save_todo(
            f"BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Agreement//EN\r\nBEGIN:VTODO\r\nUID:dav-{priority}\r\n"
            f"DTSTAMP:20270101T000000Z\r\nSUMMARY:Dav {priority}\r\nPRIORITY:{priority}\r\n"
            f"DTSTART:{ical_time(START)}\r\nDUE:{ical_time(DUE)}\r\nEND:VTODO\r\nEND:VCALENDAR\r\n")

    todos = {todo.vobject_instance.vtodo.summary.value: todo.vobject_instance.vtodo for todo in dav["Tasks [jo]"].todos()}
    for importance, priorities in IMPORTANCES.items():
        todo = todos[f"Phone {importance}"]
        assert int(todo.priority.value) in priorities, importance
        assert (todo.dtstart.value, todo.due.value) == (START, DUE), importance

    # A second phone reads what the first wrote, and what CalDAV wrote, at the same importance and times.
    second, read = Device(host, "P2"), Collection("Tasks")
    sync_until_done(second, read)
    shown = {data.findtext("Subject"): data for data in read.items.values()}
    assert len(shown) == len(IMPORTANCES) + 10
    expected = {f"Phone {importance}": importance for importance in IMPORTANCES} | {
        f"Dav {priority}": next((importance for importance, priorities in IMPORTANCES.items() if priority in priorities), "1")
        for priority in range(10)}
    assert {subject: data.findtext("Importance") for subject, data in shown.items()} == expected
    for subject, data in shown.items():
        assert [data.findtext(name) for name in ("UTCStartDate", "UTCDueDate")] == [
            as_time(START, dashed=True), as_time(DUE, dashed=True)], subject

    # An event keeps its UID as its maker wrote it, dashes and all, whichever protocol made it.
    made, phone_made = "5f0c2a4e-9b1d-4c3e-8a7f-2d6b1e0c9a58", {**ITEMS["event"], "summary": "From the phone"}
    dav["Calendar [jo]"].save_event(ical("event", ITEMS["event"], made))
    sync(phone, calendar, commands={calendar: "<Add><ClientId>e1</ClientId><ApplicationData>"
                                              f"{as_data('event', phone_made)}<Calendar:UID>phone-made-1</Calendar:UID>"
                                              "</ApplicationData></Add>"})
    sync(phone, calendar, commands={calendar: "<Add><ClientId>e2</ClientId><ApplicationData>"
                                              f"{as_data('event', {**phone_made, 'summary': 'Without a UID'})}"
                                              "</ApplicationData></Add>"})
    assert calendar.statuses == [("Add", "1")] * 2
    events = [event.vobject_instance.vevent for event in dav["Calendar [jo]"].events()]
    over_dav = {event.summary.value: event.uid.value for event in events}
    third, fresh = Device(host, "P3"), Collection("Calendar")
    sync_until_done(third, fresh)
    over_activesync = {data.findtext("Subject"): data.findtext("UID") for data in fresh.items.values()}
    assert over_dav == over_activesync
    assert over_dav.pop("Without a UID").endswith(".CAL")
    assert over_dav == {ITEMS["event"]["summary"]: made, "From the phone": "phone-made-1"}



def test_text_from_a_phone_with_commas_and_semicolons_reads_the_same_over_caldav(host):
    """iCalendar escapes them in a text value; a reader that takes the value as written loses what follows."""
    text = {"Subject": r"Review, moved; C:\temp", "Location": "Raum 1, Stock 2; Straße"}
    body = "First line, with a comma\nSecond; line"
    dav = {calendar.name: calendar for calendar in
           caldav.DAVClient(host.url + "/dav/", username=JO, password=PASSWORD).principal().calendars()}
    phone, calendar, tasks = Device(host, "P1"), Collection("Calendar"), Collection("Tasks")
    sync_until_done(phone, calendar)
    sync_until_done(phone, tasks)
    event = {"TimeZone": UTC_ZONE, "StartTime": "20270303T090000Z", "EndTime": "20270303T100000Z", "BusyStatus": "2",
             **{name: escape(value) for name, value in text.items()}}
    sync(phone, calendar, commands={calendar: "<Add><ClientId>e1</ClientId><ApplicationData>"
                                              f"{elements('Calendar', event)}{BODY.format(escape(body))}"
                                              "</ApplicationData></Add>"})
    sync(phone, tasks, commands={tasks: "<Add><ClientId>t1</ClientId><ApplicationData>"
                                        f"{elements('Tasks', {'Subject': escape(text['Subject']), 'Complete': '0'})}"
                                        f"{BODY.format(escape(body))}</ApplicationData></Add>"})
    assert calendar.statuses == [("Add", "1")] and tasks.statuses == [("Add", "1")]

    [vevent] = [event.vobject_instance.vevent for event in dav["Calendar [jo]"].events()]
    assert (vevent.summary.value, vevent.location.value, vevent.description.value) == (
        text["Subject"], text["Location"], body)
    [vtodo] = [todo.vobject_instance.vtodo for todo in dav["Tasks [jo]"].todos()]
    assert (vtodo.summary.value, vtodo.description.value) == (text["Subject"], body)

    # Escaped once: another phone reads back what the first one wrote.
    second, shown_events, shown_tasks = Device(host, "P2"), Collection("Calendar"), Collection("Tasks")
    sync_until_done(second, shown_events)
    sync_until_done(second, shown_tasks)
    [shown_event], [shown_task] = shown_events.items.values(), shown_tasks.items.values()
    assert [shown_event.findtext(name) for name in text] == list(text.values())
    assert shown_event.findtext("Body/Data").replace("\r\n", "\n") == body
    assert shown_task.findtext("Subject") == text["Subject"]

MAILBOX = f"/tqhttpmail/data/{JO}/folders/"
MESSAGE_LIST = ('<?xml version="1.0"?><D:propfind xmlns:D="DAV:" xmlns:hm="urn:schemas:httpmail:" '
                'xmlns:m="urn:schemas:mailheader:"><D:prop><m:subject/><hm:read/></D:prop></D:propfind>')


def web_mail(host, folder):
    """{message: (subject, read)} as an HTTPMail client lists the folder."""
    answer = host.request("PROPFIND", MAILBOX + urllib.parse.quote(folder) + "/", MESSAGE_LIST, {"Depth": "1"})
    assert answer.status == 207, answer.text
    listed = {}
    for response in ElementTree.fromstring(answer.body).iter(DAV + "response"):
        found = response.find(f"{DAV}propstat/{DAV}prop")
        listed[response.findtext(DAV + "href").rsplit("/", 1)[1]] = (
            found.findtext("{urn:schemas:mailheader:}subject"), found.findtext("{urn:schemas:httpmail:}read"))
    return listed


def phone_mail(phone, folder):
    """{message: (subject, read)} as a phone's first sync of the folder shows it."""
    collection = Collection(folder)
    sync_until_done(phone, collection)
    return {id: (data.findtext("Subject"), data.findtext("Read")) for id, data in collection.items.items()}


def test_mail_read_moved_or_deleted_through_one_protocol_shows_in_the_other(host):
    for n in range(1, 6):
        host.deliver(f"From: al@example.test\r\nTo: {JO}\r\nSubject: Note {n}\r\n\r\nText {n}\r\n")
    phones = (Device(host, f"P{n}") for n in itertools.count())
    inbox = web_mail(host, "Inbox")
    assert sorted(inbox.values()) == [(f"Note {n}", "0") for n in range(1, 6)]
    assert phone_mail(next(phones), "Inbox") == inbox
    name = {subject: id for id, (subject, _) in inbox.items()}

    # Read, moved and deleted through HTTPMail.
    assert host.request("PROPPATCH", MAILBOX + "Inbox/" + name["Note 1"], "<hm:read>1</hm:read>").status == 207
    trash = {"Destination": f"http://127.0.0.1:{host.port}{MAILBOX}Deleted%20Items/"}
    assert host.request("MOVE", MAILBOX + "Inbox/" + name["Note 2"], headers=trash).status == 201
    assert host.request("DELETE", MAILBOX + "Inbox/" + name["Note 3"]).status == 207
    assert web_mail(host, "Inbox")[name["Note 1"]] == ("Note 1", "1")
    # The read mark is one, which devices see too.
    assert phone_mail(next(phones), "Inbox") == {name[f"Note {n}"]: (f"Note {n}", "1" if n == 1 else "0")
                                                 for n in (1, 4, 5)}
    assert phone_mail(next(phones), "Deleted Items") == {name["Note 2"]: ("Note 2", "0")}

    # Moved and deleted through ActiveSync.
    phone = next(phones)
    phone.folder_sync()
    archive = phone.create_folder("Archive")
    moved = phone.command("MoveItems", f"<Move><SrcMsgId>{name['Note 4']}</SrcMsgId><SrcFldId>Inbox</SrcFldId>"
                                       f"<DstFldId>{archive}</DstFldId></Move>")
    assert moved.findtext("Response/Status") == "3"
    collection = Collection("Inbox")
    sync_until_done(phone, collection)
    sync(phone, collection, commands={collection: f"<Delete><ServerId>{name['Note 5']}</ServerId></Delete>"})
    assert web_mail(host, "Inbox") == {name["Note 1"]: ("Note 1", "1")}
    assert web_mail(host, "Archive") == {name["Note 4"]: ("Note 4", "0")}
    # A deletion moves the message under a name of its own.
    assert sorted(web_mail(host, "Deleted Items").values()) == [("Note 2", "0"), ("Note 5", "0")]
