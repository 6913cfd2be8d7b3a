"""Appointments through Sync: what one device adds, another reads the same."""
import base64
import calendar as calendar_module
import struct

import pytest

from activesync import Collection, Device, sync, sync_until_done


def zone(bias, standard=(), daylight=(), daylight_bias=0, name="", daylight_name=""):
    """A Windows time-zone record as a device sends it. A change date is (month, week, day of week, hour)."""

    def date(change):
        month, week, day_of_week, hour = change or (0, 0, 0, 0)
        return struct.pack("<8h", 0, month, day_of_week, week, hour, 0, 0, 0)

    def text(value):
        return value.encode("utf-16-le").ljust(64, b"\0")

    record = (struct.pack("<i", bias) + text(name) + date(standard) + struct.pack("<i", 0) + text(daylight_name)
              + date(daylight) + struct.pack("<i", daylight_bias))
    assert len(record) == 172
    return base64.b64encode(record).decode()


BERLIN = zone(-60, (10, 5, 0, 3), (3, 5, 0, 2), -60, "W. Europe Standard Time", "Daylight")

# Tuesdays at 00:30 in Berlin, Mondays in UTC. The one after the change to summer time is moved, one is deleted.
SERIES = {
    "TimeZone": BERLIN,
    "StartTime": "20300107T233000Z",
    "EndTime": "20300108T003000Z",
    "Subject": "Early",
    "UID": "series1",
}
RECURRENCE = {"Recurrence_Type": "1", "Recurrence_Interval": "1", "Recurrence_DayOfWeek": "4",
              "Recurrence_Occurrences": "20"}
MOVED = {"Exception_StartTime": "20300401T223000Z", "Subject": "Moved", "StartTime": "20300402T080000Z",
         "EndTime": "20300402T090000Z"}
DELETED = {"Exception_StartTime": "20300114T233000Z", "Exception_Deleted": "1"}


def elements(fields):
    return "".join(f"<Calendar:{tag}>{text}</Calendar:{tag}>" for tag, text in fields.items())


def add(client_id):
    exceptions = "".join(f"<Calendar:Exception>{elements(fields)}</Calendar:Exception>" for fields in (MOVED, DELETED))
    return (f"<Add><ClientId>{client_id}</ClientId><ApplicationData>{elements(SERIES)}"
            f"<Calendar:Recurrence>{elements(RECURRENCE)}</Calendar:Recurrence>"
            f"<Calendar:Exceptions>{exceptions}</Calendar:Exceptions></ApplicationData></Add>")


def synced(device):
    """The calendar as a device holds it once it has its first key, from which it may send changes."""
    calendar = Collection("Calendar")
    sync_until_done(device, calendar)
    return calendar


def fields(element, names):
    return {name: element.findtext(name) for name in names}


@pytest.mark.parametrize("version", ["14.0", "12.1", "2.5"])
def test_a_series_that_one_device_adds_reaches_another_as_it_was_sent(host, version):
    d1, d2 = Device(host, "D1", version=version), Device(host, "D2", version=version)
    calendar = synced(d1)
    key = calendar.key
    sync(d1, calendar, commands={calendar: add("c1")})
    assert calendar.statuses == [("Add", "1")]

    # The answer is lost, and the device sends the same again.
    calendar.key = key
    sync(d1, calendar, commands={calendar: add("c1")})
    assert len(list((host.mailbox() / "Calendar").glob("*.CAL"))) == 1

    seen = synced(d2)
    [item] = seen.items.values()
    assert fields(item, SERIES) == SERIES
    assert fields(item.find("Recurrence"), RECURRENCE) == RECURRENCE
    deleted, moved = item.findall("Exceptions/Exception")
    assert fields(deleted, DELETED) == DELETED
    assert fields(moved, MOVED) == MOVED
    assert item.findtext("AllDayEvent") == "0"

    # The store keeps the UTC day, and the calendar text the device's.
    index = (host.mailbox() / "Calendar/_index.xml").read_text()
    assert "<RECURRENCEDAYOFWEEKMASK>2</RECURRENCEDAYOFWEEKMASK>" in index
    [stored] = (host.mailbox() / "Calendar").glob("*.CAL")
    text = stored.read_bytes().decode()
    assert 'DTSTART;TZID="W. Europe Standard Time":20300108T003000\r\n' in text
    assert "BYDAY=TU" in text


def test_an_all_day_event_keeps_its_day(host):
    device = Device(host, "D1")
    calendar = synced(device)
    sent = {"TimeZone": BERLIN, "AllDayEvent": "1", "StartTime": "20300614T220000Z", "EndTime": "20300615T220000Z",
            "Subject": "Holiday"}
    sync(device, calendar, commands={calendar: f"<Add><ClientId>h</ClientId><ApplicationData>{elements(sent)}"
                                               "</ApplicationData></Add>"})
    assert calendar.statuses == [("Add", "1")]

    seen = synced(Device(host, "D2"))
    [item] = seen.items.values()
    assert fields(item, sent) == sent
    # Kept as the wall clock's midnight.
    midnight = calendar_module.timegm((2030, 6, 15, 0, 0, 0))
    assert f"<STARTIME>{midnight}</STARTIME>" in (host.mailbox() / "Calendar/_index.xml").read_text()
