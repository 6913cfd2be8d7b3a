"""tsdav, as a calendar and address-book app uses it, against the real host: node/tsdav_steps.mjs does the steps."""
import pytest

from host import Host
from node_clients import run_steps, value

CALENDAR = "/dav/calendars/user/jo@example.test/Calendar/"
CONTACTS = "/dav/addressbooks/user/jo@example.test/Contacts/"
# The names that the client chose, escaped as it escapes them.
MARCH = CALENDAR + "team%20meeting.ics"
APRIL = CALENDAR + "Gr%C3%BC%C3%9Fe%20%E2%98%83.ics"
ANN = CONTACTS + "ann%20doe.vcf"
FRIENDS = CONTACTS + "Freunde.vcf"


@pytest.fixture(scope="module")
def steps(tmp_path_factory):
    # One run of the client serves every test of this file: each test reads its own steps.
    with Host(tmp_path_factory.mktemp("tsdav")) as host:
        yield run_steps(host, "tsdav_steps.mjs")


def test_it_finds_the_calendars_from_the_dav_root(steps):
    assert value(steps, "createDAVClient") is True
    calendars = {calendar["url"]: calendar["components"] for calendar in value(steps, "fetchCalendars")}
    assert calendars == {CALENDAR: ["VEVENT"], "/dav/calendars/user/jo@example.test/Tasks/": ["VTODO"]}


def test_events_are_found_again_under_the_names_the_client_chose(steps):
    created = value(steps, "createCalendarObject")
    assert [created["march"]["status"], created["april"]["status"]] == [201, 201]
    listed = {item["url"]: item for item in value(steps, "fetchCalendarObjects")}
    assert listed.keys() == {MARCH, APRIL}
    assert "UID:uid-march-1" in listed[MARCH]["data"] and "SUMMARY:Grüße aus Köln" in listed[APRIL]["data"]
    assert all(item["etag"] for item in listed.values())
    assert [item["url"] for item in value(steps, "fetchCalendarObjects in March")] == [MARCH]


def test_an_event_is_updated_under_its_tag_and_synced_and_deleted(steps):
    updated = value(steps, "updateCalendarObject")
    assert updated["status"] in (200, 204)
    assert updated["after"]["url"] == MARCH and "SUMMARY:Planning, moved" in updated["after"]["data"]
    before = {item["url"]: item["etag"] for item in value(steps, "fetchCalendarObjects")}
    assert updated["after"]["etag"] != before[MARCH]

    # The calendar's tag moved, so a sync fetches it again and sees the update under the same href.
    synced = value(steps, "syncCalendars")
    [calendar] = [found for found in synced["updated"] if found["url"] == CALENDAR]
    objects = {item["url"]: item for item in calendar["objects"]}
    assert objects.keys() == {MARCH, APRIL} and "SUMMARY:Planning, moved" in objects[MARCH]["data"]

    deleted = value(steps, "deleteCalendarObject")
    assert deleted["status"] in (200, 204) and deleted["left"] == [MARCH]


def test_a_card_and_a_group_go_through_create_fetch_update_and_delete_under_their_own_names(steps):
    assert value(steps, "fetchAddressBooks") == [CONTACTS]
    created = value(steps, "createVCard")
    assert [created["card"]["status"], created["group"]["status"]] == [201, 201]
    listed = {item["url"]: item for item in value(steps, "fetchVCards")}
    assert listed.keys() == {ANN, FRIENDS} and all(item["etag"] for item in listed.values())
    assert "FN:Ann Doe" in listed[ANN]["data"]
    for line in ("FN:Freunde", "X-ADDRESSBOOKSERVER-KIND:group", "X-ADDRESSBOOKSERVER-MEMBER:urn:uuid:uid-ann-3"):
        assert line in listed[FRIENDS]["data"]

    updated = value(steps, "updateVCard")
    assert updated["status"] in (200, 204)
    assert updated["after"]["url"] == ANN and "FN:Ann Smith" in updated["after"]["data"]
    assert updated["after"]["etag"] not in (None, listed[ANN]["etag"])
    deleted = value(steps, "deleteVCard")
    assert all(status in (200, 204) for status in deleted["statuses"]) and deleted["left"] == []
