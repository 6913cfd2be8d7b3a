"""Events with exceptions, tasks and contacts through every door: what one protocol writes, each other reads, and a
round trip through any two (A writes, B reads, changes one field and writes it all back, A reads) keeps every field.

Each protocol is driven by an independent client: plain CalDAV and CardDAV requests (as GroupDAV clients send them
too), a WebCal import, ActiveSync 2.5 and 14.0 through libwbxml, and SyncEvolution for SyncML in iCalendar 2.0 and
in vCalendar 1.0. Every item is compared in one common form, series as the instances that they make."""
import datetime
import io
import itertools
import re
import time
import xml.etree.ElementTree as ElementTree

import pytest
from dateutil import rrule, tz

import syncml as raw

from activesync import Collection, Device, sync, sync_until_done
from host import JO
from test_activesync_calendar import BERLIN as BERLIN_RECORD
from test_protocols_agree import DAV, DAV_FOLDERS, FOLDERS, SyncMLClient, escape, properties, unescape

UTC = datetime.timezone.utc
BERLIN = tz.gettz("Europe/Berlin")
CALDAV, CARDDAV = "{urn:ietf:params:xml:ns:caldav}", "{urn:ietf:params:xml:ns:carddav}"
PATIENCE = 10  # seconds for a reader to see a write; each case reports how long it took


def berlin(day, hour):
    return datetime.datetime(2030, *day, hour, tzinfo=BERLIN).astimezone(UTC)


def utc(text):
    return datetime.datetime.strptime(text.rstrip("Z")[:15], "%Y%m%dT%H%M%S").replace(tzinfo=UTC)


# Mondays at 09:00 in Berlin, across the change to summer time on 31 March; one Monday is dropped and one moved.
EVENT = {
    "summary": "Stand-up", "description": "Ten minutes", "location": "Room 4",
    "start": berlin((3, 18), 9), "end": berlin((3, 18), 10), "count": 6,
    "excluded": [berlin((4, 1), 9)],
    "moved": {berlin((4, 8), 9): {"summary": "Stand-up, later", "start": berlin((4, 8), 11), "end": berlin((4, 8), 12)}},
}
TASK = {"summary": "Call Ann", "description": "About the fair", "start": utc("20270308T070000"),
        "due": utc("20270310T160000"), "importance": "high", "completed": utc("20270309T120000")}
CONTACT = {"names": ("Ann", "Example"), "phones": {"cell": "+49 170 1234567", "work": "+49 30 7654321"},
           "emails": ("ann.home@example.test", "ann@example.test"),
           "address": ("Hauptstraße 5", "Berlin", "10115", "Germany"), "company": "Example & Co", "title": "Buyer"}
ITEMS = {"event": EVENT, "task": TASK, "contact": CONTACT}
# The one field that a round trip changes.
CHANGED = {"event": ("summary", "Stand-up, renamed"), "task": ("summary", "Call Ann again"),
           "contact": ("company", "Other Ltd")}


def instances(item):
    """What a weekly series in Berlin shows: each instance's start, end and summary. It ends after `count` instances
    or at `until`."""
    step = datetime.timedelta(weeks=1)
    local_start, length = item["start"].astimezone(BERLIN), item["end"] - item["start"]
    shown = []
    for n in range(item["count"] if not item.get("until") else 1000):
        wall = (local_start.replace(tzinfo=None) + n * step).replace(tzinfo=BERLIN)
        start = wall.astimezone(UTC)
        if item.get("until") and start > item["until"]:
            break
        if start in item["excluded"]:
            continue
        moved = item["moved"].get(start)
        shown.append((moved["start"], moved["end"], moved["summary"]) if moved else
                     (start, start + length, item["summary"]))
    return sorted(shown)


def common(kind, item):
    """The form in which every reader's view is compared."""
    if kind == "event":
        return {"instances": instances(item), "description": item["description"], "location": item["location"]}
    return dict(item)


# iCalendar and vCard, read and written with nothing of the server's.

def blocks(text, name):
    """The properties of each block `name`, by name: [(parameters, value), ...]."""
    lines = properties(text)
    found, current, depth = [], None, 0
    for key, parameters, value in lines:
        if key == "BEGIN" and value.upper() == name:
            current, depth = {}, 1
        elif current is not None and key == "BEGIN":
            depth += 1
        elif current is not None and key == "END":
            depth -= 1
            if depth == 0:
                found.append(current)
                current = None
        elif current is not None and depth == 1:
            current.setdefault(key, []).append((parameters, value))
    return found


def zones(text):
    return tz.tzical(io.StringIO(re.sub(r"\r?\n[ \t]", "", text))) if "BEGIN:VTIMEZONE" in text else None


def moment(parameters, value, known):
    if value.endswith("Z"):
        return utc(value)
    local = datetime.datetime.strptime(value[:15], "%Y%m%dT%H%M%S")
    assert "TZID" in parameters, f"a floating time {value}"
    return local.replace(tzinfo=known.get(parameters["TZID"])).astimezone(UTC)


def first(block, name, default=""):
    return block.get(name, [({}, default)])[0]


def read_event(text):
    known = zones(text)
    events = blocks(text, "VEVENT")
    [master] = [event for event in events if "RECURRENCE-ID" not in event]
    at = lambda block, name: moment(*first(block, name), known)
    start, end = at(master, "DTSTART"), at(master, "DTEND")
    excluded = {moment(parameters, value, known) for parameters, values in master.get("EXDATE", [])
                for value in values.split(",")}
    moved = {at(event, "RECURRENCE-ID"): (at(event, "DTSTART"), at(event, "DTEND"),
                                          unescape(first(event, "SUMMARY")[1])) for event in events if event is not master}
    summary = unescape(first(master, "SUMMARY")[1])
    shown = []
    if "RRULE" in master:
        rule = rrule.rrulestr("RRULE:" + first(master, "RRULE")[1], dtstart=start.astimezone(
            known.get(first(master, "DTSTART")[0]["TZID"]) if "TZID" in first(master, "DTSTART")[0] else UTC))
        for occurrence in rule:
            occurrence = occurrence.astimezone(UTC)
            # A 1.0 series also excludes the occurrences that its moved instances stand for.
            if occurrence in moved:
                shown.append(moved[occurrence])
            elif occurrence not in excluded:
                shown.append((occurrence, occurrence + (end - start), summary))
    else:
        shown.append((start, end, summary))
    return {"instances": sorted(shown), "description": unescape(first(master, "DESCRIPTION")[1]),
            "location": unescape(first(master, "LOCATION")[1])}


IMPORTANCE_OF_PRIORITY = {**dict.fromkeys(range(1, 5), "high"), 5: "normal", **dict.fromkeys(range(6, 10), "low")}
PRIORITY_OF_IMPORTANCE = {"high": 1, "normal": 5, "low": 9}


def read_task(text):
    [todo] = blocks(text, "VTODO")
    known = zones(text)
    done = "COMPLETED" in todo or first(todo, "STATUS")[1].upper() == "COMPLETED"
    return {"summary": unescape(first(todo, "SUMMARY")[1]), "description": unescape(first(todo, "DESCRIPTION")[1]),
            "start": moment(*first(todo, "DTSTART"), known), "due": moment(*first(todo, "DUE"), known),
            "importance": IMPORTANCE_OF_PRIORITY.get(int(first(todo, "PRIORITY", "0")[1] or 0), "normal"),
            "completed": moment(*first(todo, "COMPLETED"), known) if "COMPLETED" in todo else done or None}


def read_card(text):
    [card] = blocks(text, "VCARD")
    family, given = first(card, "N")[1].split(";")[:2]
    phones = {}
    for parameters, value in card.get("TEL", []):
        types = ",".join([parameters.get("TYPE", ""), *parameters]).lower()
        phones["cell" if "cell" in types else "work" if "work" in types else "home"] = value
    street, city, _, code, country = (unescape(part) for part in first(card, "ADR", ";;;;;;")[1].split(";")[2:7])
    return {"names": (unescape(given), unescape(family)), "phones": phones,
            "emails": tuple(sorted(value for _, value in card.get("EMAIL", []))),
            "address": (street, city, code, country), "company": unescape(first(card, "ORG")[1].split(";")[0]),
            "title": unescape(first(card, "TITLE")[1])}


def read_text(kind, text):
    return {"event": read_event, "task": read_task, "contact": read_card}[kind](text)


ZONE = (
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nTZNAME:CEST\r\n"
    "DTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\nBEGIN:STANDARD\r\n"
    "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nTZNAME:CET\r\nDTSTART:19701025T030000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n")


def text_value(value):
    return value.replace("\\", "\\\\").replace(";", "\\;").replace(",", "\\,").replace("\n", "\\n")


def local(when):
    return "DTSTART;TZID=Europe/Berlin:" + when.astimezone(BERLIN).strftime("%Y%m%dT%H%M%S")


def write_text(kind, item, uid):
    stamp = "DTSTAMP:20270101T000000Z\r\n"
    if kind == "contact":
        given, family = item["names"]
        street, city, code, country = item["address"]
        return ("BEGIN:VCARD\r\nVERSION:3.0\r\n" + (f"UID:{uid}\r\n" if uid else "") + f"N:{text_value(family)};{text_value(given)};;;\r\n"
                f"FN:{text_value(given)} {text_value(family)}\r\n"
                + "".join(f"TEL;TYPE={place.upper()}:{number}\r\n" for place, number in item["phones"].items())
                + f"ADR;TYPE=WORK:;;{text_value(street)};{text_value(city)};;{code};{text_value(country)}\r\n"
                + "".join(f"EMAIL;TYPE=INTERNET:{email}\r\n" for email in item["emails"])
                + f"ORG:{text_value(item['company'])}\r\nTITLE:{text_value(item['title'])}\r\nEND:VCARD\r\n")
    head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Matrix//EN\r\n"
    if kind == "task":
        completed = (f"COMPLETED:{item['completed']:%Y%m%dT%H%M%SZ}\r\nSTATUS:COMPLETED\r\n" if item["completed"]
                     else "STATUS:NEEDS-ACTION\r\n")
        return (f"{head}BEGIN:VTODO\r\nUID:{uid}\r\n{stamp}SUMMARY:{text_value(item['summary'])}\r\n"
                f"DESCRIPTION:{text_value(item['description'])}\r\nDTSTART:{item['start']:%Y%m%dT%H%M%SZ}\r\n"
                f"DUE:{item['due']:%Y%m%dT%H%M%SZ}\r\nPRIORITY:{PRIORITY_OF_IMPORTANCE[item['importance']]}\r\n"
                f"{completed}END:VTODO\r\nEND:VCALENDAR\r\n")
    excluded = "".join(f"EXDATE;TZID=Europe/Berlin:{when.astimezone(BERLIN):%Y%m%dT%H%M%S}\r\n"
                       for when in item["excluded"])
    master = (f"BEGIN:VEVENT\r\nUID:{uid}\r\n{stamp}{local(item['start'])}\r\n"
              f"{local(item['end']).replace('DTSTART', 'DTEND')}\r\nSUMMARY:{text_value(item['summary'])}\r\n"
              f"DESCRIPTION:{text_value(item['description'])}\r\nLOCATION:{text_value(item['location'])}\r\n"
              f"RRULE:FREQ=WEEKLY;COUNT={item['count']};BYDAY=MO\r\n{excluded}END:VEVENT\r\n")
    moved = "".join(moved_block(original, change, uid) for original, change in item["moved"].items())
    return f"{head}{ZONE}{master}{moved}END:VCALENDAR\r\n"


def moved_block(original, change, uid):
    return (f"BEGIN:VEVENT\r\nUID:{uid}\r\nDTSTAMP:20270101T000000Z\r\n"
            f"{local(original).replace('DTSTART', 'RECURRENCE-ID')}\r\n{local(change['start'])}\r\n"
            f"{local(change['end']).replace('DTSTART', 'DTEND')}\r\nSUMMARY:{text_value(change['summary'])}\r\n"
            "END:VEVENT\r\n")


def event_items(item, uid):
    """A series as a device that keeps one event to an item holds it: the series, and each moved instance by the
    occurrence that it stands for."""
    head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Matrix//EN\r\n"
    return {None: write_text("event", {**item, "moved": {}}, uid),
            **{original: f"{head}{ZONE}{moved_block(original, change, uid)}END:VCALENDAR\r\n"
               for original, change in item["moved"].items()}}


def occurrence_of(text):
    """The occurrence that a device's item of a moved instance stands for; None for a series."""
    [event] = blocks(text, "VEVENT")
    return moment(*event["RECURRENCE-ID"][0], zones(text)) if "RECURRENCE-ID" in event else None


def uid_of(text):
    return next((value for name, _, value in properties(text) if name == "UID"), None)


def merged_by_uid(texts):
    """One calendar for each UID: the first text's with the events, and the zones it lacks, of the others."""
    merged = {}
    for text in texts:
        uid = uid_of(text)
        if uid not in merged:
            merged[uid] = text
            continue
        known = re.findall(r"^TZID:(.*?)\r?$", merged[uid], re.M)
        zones = [zone for zone in re.findall(r"BEGIN:VTIMEZONE\r?\n.*?END:VTIMEZONE\r?\n", text, re.S)
                 if re.search(r"^TZID:(.*?)\r?$", zone, re.M).group(1) not in known]
        events = re.findall(r"BEGIN:VEVENT\r?\n.*?END:VEVENT\r?\n", text, re.S)
        head, tail = merged[uid].rsplit("END:VCALENDAR", 1)
        merged[uid] = head + "".join(zones + events) + "END:VCALENDAR" + tail
    return list(merged.values())


# The doors.

class Dav:
    """CalDAV and CardDAV, as calendar and address book clients (and GroupDAV clients) use them."""

    name = "dav"
    kinds = ("event", "task", "contact")

    def __init__(self, host, _folder):
        self.host = host

    def reported(self, kind):
        namespace = CARDDAV if kind == "contact" else CALDAV
        data = "address-data" if kind == "contact" else "calendar-data"
        query = ("addressbook-query" if kind == "contact" else "calendar-query")
        kind_filter = "" if kind == "contact" else '<C:filter><C:comp-filter name="VCALENDAR"/></C:filter>'
        body = (f'<C:{query} xmlns:D="DAV:" xmlns:C="{namespace[1:-1]}"><D:prop><D:getetag/><C:{data}/></D:prop>'
                f"{kind_filter}</C:{query}>")
        answer = self.host.request("REPORT", DAV_FOLDERS[kind], body, {"Depth": "1", "Content-Type": "text/xml"})
        assert answer.status == 207, answer.text
        return {response.findtext(DAV + "href"): (response.findtext(f".//{DAV}getetag"),
                                                  response.findtext(f".//{namespace}{data}"))
                for response in ElementTree.fromstring(answer.body).iter(DAV + "response")}

    def read(self, kind):
        return [read_text(kind, text) for _, text in self.reported(kind).values()]

    def add(self, kind, item):
        suffix = ".vcf" if kind == "contact" else ".ics"
        answer = self.host.request("PUT", DAV_FOLDERS[kind] + "matrix" + suffix, write_text(kind, item, "made-by-dav"),
                                   {"If-None-Match": "*"})
        assert answer.status == 201, answer.text

    def replace(self, kind, item):
        [(href, (etag, text))] = self.reported(kind).items()
        answer = self.host.request("PUT", href, write_text(kind, item, uid_of(text)), {"If-Match": etag})
        assert answer.status in (200, 201, 204), answer.text


class WebCal(Dav):
    """A calendar file put under /calendars, which the server imports into the calendar or the tasks."""

    name = "webcal"
    kinds = ("event", "task")

    def add(self, kind, item):
        answer = self.host.request("PUT", f"/calendars/{JO}/", write_text(kind, item, "made-by-webcal"))
        assert answer.status == 201, answer.text


def elements(page, fields):
    return "".join(f"<{page}:{tag}>{escape(text)}</{page}:{tag}>" for tag, text in fields.items() if text is not None)


def eas_time(when, dashed=False):
    return when.astimezone(UTC).strftime("%Y-%m-%dT%H:%M:%S.000Z" if dashed else "%Y%m%dT%H%M%SZ")


IMPORTANCE_ELEMENT = {"high": "2", "normal": "1", "low": "0"}


class Phone:
    """ActiveSync: each look is a new phone's first sync, so that it shows the store as it is now."""

    kinds = ("event", "task", "contact")

    def __init__(self, host, _folder, version):
        self.host, self.version = host, version
        self.name = f"activesync-{version}"
        self.phones = (f"M{version.replace('.', '')}N{n}" for n in itertools.count())

    def body(self, page, text):
        if self.version == "2.5":
            return f"<{page}:Body>{escape(text)}</{page}:Body>"
        return ("<AirSyncBase:Body><AirSyncBase:Type>1</AirSyncBase:Type>"
                f"<AirSyncBase:Data>{escape(text)}</AirSyncBase:Data></AirSyncBase:Body>")

    def application_data(self, kind, item):
        if kind == "contact":
            (given, family), (street, city, code, country) = item["names"], item["address"]
            return elements("Contacts", {
                "FirstName": given, "LastName": family, "MobilePhoneNumber": item["phones"].get("cell"),
                "BusinessPhoneNumber": item["phones"].get("work"), "BusinessStreet": street, "BusinessCity": city,
                "BusinessPostalCode": code, "BusinessCountry": country, "CompanyName": item["company"],
                "JobTitle": item["title"], "FileAs": f"{family}, {given}",
                **{f"Email{place}Address": email for place, email in enumerate(item["emails"], 1)}})
        if kind == "task":
            completed = item["completed"]
            return elements("Tasks", {
                "Subject": item["summary"], "Importance": IMPORTANCE_ELEMENT[item["importance"]],
                "UTCStartDate": eas_time(item["start"], True), "StartDate": eas_time(item["start"], True),
                "UTCDueDate": eas_time(item["due"], True), "DueDate": eas_time(item["due"], True),
                "Complete": "1" if completed else "0",
                "DateCompleted": eas_time(completed, True) if completed else None}) + self.body(
                "Tasks", item["description"])
        exceptions = [{"Exception_StartTime": eas_time(when), "Exception_Deleted": "1"} for when in item["excluded"]]
        exceptions += [{"Exception_StartTime": eas_time(when), "Subject": change["summary"],
                        "StartTime": eas_time(change["start"]), "EndTime": eas_time(change["end"])}
                       for when, change in item["moved"].items()]
        rule = {"Recurrence_Type": "1", "Recurrence_Interval": "1", "Recurrence_DayOfWeek": "2",
                "Recurrence_Occurrences": str(item["count"])}
        return (elements("Calendar", {"TimeZone": BERLIN_RECORD, "StartTime": eas_time(item["start"]),
                                      "EndTime": eas_time(item["end"]), "Subject": item["summary"],
                                      "Location": item["location"], "BusyStatus": "2"})
                + self.body("Calendar", item["description"])
                + f"<Calendar:Recurrence>{elements('Calendar', rule)}</Calendar:Recurrence><Calendar:Exceptions>"
                + "".join(f"<Calendar:Exception>{elements('Calendar', fields)}</Calendar:Exception>"
                          for fields in exceptions) + "</Calendar:Exceptions>")

    def synced(self, kind):
        device = Device(self.host, next(self.phones), version=self.version)
        collection = Collection(FOLDERS[kind])
        sync_until_done(device, collection)
        return device, collection

    def read(self, kind):
        return [self.item(kind, data) for data in self.synced(kind)[1].items.values()]

    def text_of_body(self, data, page):
        return data.findtext("Body" if self.version == "2.5" else "Body/Data", "").replace("\r\n", "\n")

    def item(self, kind, data):
        if kind == "contact":
            names = ("BusinessStreet", "BusinessCity", "BusinessPostalCode", "BusinessCountry")
            phones = {"cell": data.findtext("MobilePhoneNumber"), "work": data.findtext("BusinessPhoneNumber")}
            return {"names": (data.findtext("FirstName"), data.findtext("LastName")),
                    "phones": {place: number for place, number in phones.items() if number},
                    "emails": tuple(sorted(filter(None, (data.findtext(f"Email{n}Address") for n in (1, 2, 3))))),
                    "address": tuple(data.findtext(name) for name in names),
                    "company": data.findtext("CompanyName", ""), "title": data.findtext("JobTitle", "")}
        if kind == "task":
            importance = {value: name for name, value in IMPORTANCE_ELEMENT.items()}
            done = data.findtext("Complete") == "1"
            date = data.findtext("DateCompleted")
            return {"summary": data.findtext("Subject"), "description": self.text_of_body(data, "Tasks"),
                    "start": utc(re.sub(r"[-:]|\.000", "", data.findtext("UTCStartDate"))),
                    "due": utc(re.sub(r"[-:]|\.000", "", data.findtext("UTCDueDate"))),
                    "importance": importance.get(data.findtext("Importance"), "normal"),
                    "completed": (utc(re.sub(r"[-:]|\.000", "", date)) if date else True) if done else None}
        start, end = utc(data.findtext("StartTime")), utc(data.findtext("EndTime"))
        count = int(data.findtext("Recurrence/Recurrence_Occurrences") or 1)
        until = data.findtext("Recurrence/Recurrence_Until")
        excluded, moved = [], {}
        for exception in data.findall("Exceptions/Exception"):
            original = utc(exception.findtext("Exception_StartTime"))
            if exception.findtext("Exception_Deleted") == "1":
                excluded.append(original)
            else:
                moved[original] = {"summary": exception.findtext("Subject", data.findtext("Subject")),
                                   "start": utc(exception.findtext("StartTime", data.findtext("StartTime"))),
                                   "end": utc(exception.findtext("EndTime", data.findtext("EndTime")))}
        series = {"summary": data.findtext("Subject"), "start": start, "end": end, "count": count,
                  "until": utc(until) if until else None, "excluded": excluded, "moved": moved}
        return {"instances": instances(series), "description": self.text_of_body(data, "Calendar"),
                "location": data.findtext("Location", "")}

    def send(self, device, collection, command):
        sync(device, collection, commands={collection: command})
        assert {status for _, status in collection.statuses} <= {"1", None}, collection.statuses

    def add(self, kind, item):
        device, collection = self.synced(kind)
        self.send(device, collection, f"<Add><ClientId>m1</ClientId><ApplicationData>{self.application_data(kind, item)}"
                                      "</ApplicationData></Add>")

    def replace(self, kind, item):
        device, collection = self.synced(kind)
        [server_id] = collection.items
        self.send(device, collection, f"<Change><ServerId>{server_id}</ServerId><ApplicationData>"
                                      f"{self.application_data(kind, item)}</ApplicationData></Change>")


class SyncML:
    """SyncEvolution, which keeps each store as a folder of iCalendar and vCard files."""

    kinds = ("event", "task", "contact")

    def __init__(self, host, folder, calendar_format):
        self.name = "syncml-" + calendar_format.split("/")[-1]
        self.client = SyncMLClient(host, folder / self.name, calendar_format)

    def read(self, kind):
        self.client.sync()
        return [read_text(kind, text) for text in self.texts(kind)]

    def texts(self, kind):
        """The device's items, those of one UID joined: the server sends each moved instance as an item of its own."""
        texts = [path.read_text() for path in self.client.files(kind)]
        return merged_by_uid(texts) if kind == "event" else texts

    def add(self, kind, item):
        if kind == "event":
            for n, text in enumerate(event_items(item, "made-by-syncml").values()):
                self.client.write(self.client.folders[kind] / f"matrix-{n}", text)
        else:
            self.client.write(self.client.folders[kind] / "matrix", write_text(kind, item, "made-by-syncml"))
        self.client.sync()

    def replace(self, kind, item):
        """Writes back every item that the device holds of it."""
        self.client.sync()
        for path in self.client.files(kind):
            text = path.read_text()
            if kind == "event":
                self.client.write(path, event_items(item, uid_of(text))[occurrence_of(text)])
            else:
                self.client.write(path, write_text(kind, item, uid_of(text)))
        self.client.sync()


class RawSyncML:
    """A SyncML device of plain requests that takes iCalendar 2.0 and keeps one event to an item. Each look is a new
    device's slow sync; a change goes as Replaces of the items that the last look was given, under the ids it mapped."""

    name = "syncml-raw"
    STORE = ("cal", "./calendar")

    def __init__(self, host, _folder):
        self.host = host
        self.ids = (f"IMEI:RAW{n}" for n in itertools.count())
        self.device, self.held, self.anchor = None, {}, int(time.time())

    def next_anchor(self):
        # A change of the device is newer than the server's last sync, as a device's clock makes it.
        self.anchor += 100
        return str(self.anchor)

    def devinf(self, device_id):
        store = ("<DataStore><SourceRef>./calendar</SourceRef><Rx-Pref><CTType>text/calendar</CTType><VerCT>2.0</VerCT>"
                 "</Rx-Pref></DataStore>")
        return (f"<Put><CmdID>{{cmd}}</CmdID><Meta><Type xmlns='syncml:metinf'>application/vnd.syncml-devinf+xml"
                f"</Type></Meta><Item><Source><LocURI>./devinf12</LocURI></Source><Data><DevInf xmlns='syncml:devinf'>"
                f"<VerDTD>1.2</VerDTD><DevID>{device_id}</DevID>{store}</DevInf></Data></Item></Put>")

    def items(self, command, texts):
        return "".join(
            f"<{command}><CmdID>{{cmd}}</CmdID><Meta><Type xmlns='syncml:metinf'>text/calendar</Type></Meta><Item>"
            f"<Source><LocURI>{luid}</LocURI></Source><Data><![CDATA[{text}]]></Data></Item></{command}>"
            for luid, text in texts.items())

    def slow_sync(self, commands=""):
        """A new device's first sync; what the server sends it is mapped and acknowledged."""
        device_id = next(self.ids)
        self.device, self.last = raw.Device(self.host, device_id).session(), self.next_anchor()
        self.device.send(self.devinf(device_id), raw.alert(201, *self.STORE, next_anchor=self.last))
        reply = self.device.send(raw.sync(*self.STORE, commands))
        sent = [(entry.findtext("Source/LocURI"), entry.findtext("Data")) for command in reply.commands("Sync")
                for add in command.findall("Add") for entry in add.findall("Item")]
        self.held = {f"r{n}": text for n, (_, text) in enumerate(sent)}
        pairs = "".join(f"<MapItem><Target><LocURI>{uri}</LocURI></Target><Source><LocURI>r{n}</LocURI></Source>"
                        "</MapItem>" for n, (uri, _) in enumerate(sent))
        [server_sync] = reply.commands("Sync")
        self.device.send(raw.status_for("Sync", 200, source_ref="cal", target_ref="./calendar",
                                        cmd_ref=server_sync.findtext("CmdID"), msg_ref="2"),
                         f"<Map><CmdID>{{cmd}}</CmdID><Target><LocURI>cal</LocURI></Target><Source><LocURI>./calendar"
                         f"</LocURI></Source>{pairs}</Map>" if sent else "")
        return reply

    def read(self, kind):
        self.slow_sync()
        return [read_text(kind, text) for text in merged_by_uid(list(self.held.values()))]

    def add(self, kind, item):
        reply = self.slow_sync(self.items("Add", {f"a{n}": text for n, text in
                                                   enumerate(event_items(item, "made-by-raw").values())}))
        assert {status.findtext("Data") for status in reply.statuses("Add")} == {"201"}

    def replace(self, kind, item):
        self.read(kind)
        session = raw.Device(self.host, self.device.device_id).session()
        last, self.last = self.last, self.next_anchor()
        session.send(raw.alert(200, *self.STORE, last=last, next_anchor=self.last))
        texts = {luid: event_items(item, uid_of(text))[occurrence_of(text)] for luid, text in self.held.items()}
        reply = session.send(raw.sync(*self.STORE, self.items("Replace", texts)))
        assert {status.findtext("Data") for status in reply.statuses("Replace")} == {"200"}


DOORS = {
    "dav": Dav, "webcal": WebCal,
    "activesync-2.5": lambda host, folder: Phone(host, folder, "2.5"),
    "activesync-14.0": lambda host, folder: Phone(host, folder, "14.0"),
    "syncml-calendar": lambda host, folder: SyncML(host, folder, "text/calendar"),
    "syncml-x-vcalendar": lambda host, folder: SyncML(host, folder, "text/x-vcalendar"),
    "syncml-raw": RawSyncML,
}
READERS = [name for name in DOORS if name != "webcal"]


def shown_by(door, kind, expected):
    """Reads until the door shows the expected item; gives what it showed and the seconds that took."""
    began = time.monotonic()
    while True:
        seen = door.read(kind)
        took = time.monotonic() - began
        if seen == [expected] or took > PATIENCE:
            return seen, took


# A SyncML device's contacts are the same whatever its calendar format.
SAME_CONTACTS = {"syncml-x-vcalendar"}


# The raw device is there for the items that a series is split into.
EVENTS_ONLY = {"syncml-raw"}


def cases(pairs):
    return [pytest.param(kind, a, b, id=f"{kind}-{a}-{b}") for kind in ITEMS for a, b in pairs
            if (kind in ("event", "task") or not {a, b} & {"webcal", *SAME_CONTACTS})
            and (kind == "event" or not {a, b} & EVENTS_ONLY)]


@pytest.mark.parametrize("kind, writer, reader", cases(
    [(writer, reader) for writer in DOORS for reader in READERS if writer != reader]))
def test_what_one_door_writes_each_other_reads(host, tmp_path, record_property, kind, writer, reader):
    writing, reading = DOORS[writer](host, tmp_path), DOORS[reader](host, tmp_path)
    item = ITEMS[kind]
    writing.add(kind, item)
    seen, took = shown_by(reading, kind, common(kind, item))
    record_property("delay", round(took, 3))
    assert seen == [common(kind, item)]


@pytest.mark.parametrize("kind, writer, reader", cases(
    [(writer, reader) for writer in READERS for reader in READERS if writer != reader]))
def test_a_round_trip_through_another_door_keeps_every_field(host, tmp_path, kind, writer, reader):
    writing, reading = DOORS[writer](host, tmp_path), DOORS[reader](host, tmp_path)
    item = ITEMS[kind]
    writing.add(kind, item)
    assert shown_by(reading, kind, common(kind, item))[0] == [common(kind, item)]
    field, value = CHANGED[kind]
    changed = {**item, field: value}
    reading.replace(kind, changed)
    assert shown_by(writing, kind, common(kind, changed))[0] == [common(kind, changed)]


@pytest.mark.parametrize("reader", ["syncml-calendar", "syncml-x-vcalendar"])
def test_a_moved_instance_reaches_a_syncml_device_as_an_item_of_its_own(host, tmp_path, reader):
    Dav(host, tmp_path).add("event", EVENT)
    assert shown_by(DOORS[reader](host, tmp_path), "event", common("event", EVENT))[0] == [common("event", EVENT)]
