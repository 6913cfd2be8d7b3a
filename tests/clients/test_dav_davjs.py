"""The npm library "dav", as a sync app uses it, against the real host: node/dav_steps.mjs does the steps."""
import pytest

from host import Host
from node_clients import run_steps, value

CALENDAR = "/dav/calendars/user/jo@example.test/Calendar/"
CONTACTS = "/dav/addressbooks/user/jo@example.test/Contacts/"
SERIES = CALENDAR + "stand-up%20series.ics"
HOLIDAY = CALENDAR + "Maifeiertag.ics"
BO = CONTACTS + "bo%20mueller.vcf"


@pytest.fixture(scope="module")
def steps(tmp_path_factory):
    with Host(tmp_path_factory.mktemp("davjs")) as host:
        yield run_steps(host, "dav_steps.mjs")


def test_a_series_and_an_all_day_event_keep_their_names_through_sync_edit_and_delete(steps):
    assert CALENDAR in value(steps, "createAccount caldav")
    assert value(steps, "createCalendarObject") is True
    synced = {event["url"]: event for event in value(steps, "syncCalendar after create")}
    assert synced.keys() == {SERIES, HOLIDAY}
    series = synced[SERIES]["data"]
    for line in ("RRULE:FREQ=WEEKLY;COUNT=4", "RECURRENCE-ID;TZID=Europe/Berlin:20240325T090000", "TRIGGER:-PT10M",
                 "SUMMARY:Stand-up Zürich, later"):
        assert line in series
    # The series ended in April, so only the holiday lies in May.
    assert [event["url"] for event in value(steps, "listCalendarObjects in May")] == [HOLIDAY]

    edited = {event["url"]: event for event in value(steps, "updateCalendarObject")}
    assert edited.keys() == {SERIES, HOLIDAY} and "SUMMARY:Tag der Arbeit, frei" in edited[HOLIDAY]["data"]
    assert edited[HOLIDAY]["etag"] != synced[HOLIDAY]["etag"] and edited[SERIES]["etag"] == synced[SERIES]["etag"]
    assert [event["url"] for event in value(steps, "deleteCalendarObject")] == [SERIES]


def test_a_card_keeps_its_name_through_sync_edit_and_delete(steps):
    assert CONTACTS in value(steps, "createAccount carddav")
    [created] = value(steps, "createCard")
    assert created["url"] == BO and "FN:Bo Müller" in created["data"]
    [edited] = value(steps, "updateCard")
    assert edited["url"] == BO and "FN:Bo Meier" in edited["data"] and edited["etag"] != created["etag"]
    assert value(steps, "deleteCard") == []
