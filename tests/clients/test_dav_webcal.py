"""Calendars published under /calendars: stored as sent, read without a login, and nothing more without one."""
import pytest

from host import JO

TEAM = "/calendars/jo@example.test/team.ics"
CALENDAR = (
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:{uid}\r\n"
    "DTSTART:20270105T100000Z\r\nDTEND:20270105T110000Z\r\nSUMMARY:Team\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"
)


@pytest.fixture
def published(host):
    assert host.request("PUT", TEAM, CALENDAR.format(uid="one")).status == 201
    return host


def test_a_published_calendar_is_kept_as_sent_and_read_without_a_login(published):
    assert (published.mailbox() / "Calendar" / "_team.ics").read_bytes() == CALENDAR.format(uid="one").encode()
    answer = published.request("GET", TEAM, user=None)
    assert (answer.status, answer.text) == (200, CALENDAR.format(uid="one"))
    assert answer.headers["Content-Type"] == "text/calendar; charset=utf-8"
    head = published.request("HEAD", TEAM, user=None)
    assert (head.status, head.body) == (200, b"")

    assert published.request("PUT", TEAM, CALENDAR.format(uid="two")).status == 201
    assert published.request("GET", TEAM, user=None).text == CALENDAR.format(uid="two")
    assert not list((published.mailbox() / "Calendar").glob("*.work"))


def test_without_a_login_nothing_else_is_open(published):
    for method, path in [("GET", "/calendars/jo@example.test/"), ("PUT", TEAM), ("PROPFIND", TEAM),
                         ("DELETE", TEAM), ("REPORT", TEAM)]:
        assert published.request(method, path, CALENDAR.format(uid="x"), user=None).status == 401, (method, path)
    assert published.request("GET", TEAM, user=None).text == CALENDAR.format(uid="one")
    assert published.request("GET", "/calendars/jo@example.test/other.ics", user=None).status == 404


def test_a_made_up_name_under_calendars_is_not_the_whole_calendar(published):
    assert published.request("GET", "/calendars/jo@example.test/").status == 200
    for path in ("/calendars/anything", "/calendars/jo@example.test/Nothing/"):
        assert published.request("GET", path).status == 404, path
    answer = published.request("PROPFIND", TEAM, '<propfind xmlns="DAV:"><prop><getetag/></prop></propfind>')
    assert answer.status == 207
    (published.mailbox() / "Calendar" / "_team.ics").unlink()
    assert published.request("PROPFIND", TEAM, '<propfind xmlns="DAV:"><prop><getetag/></prop></propfind>').status == 404


def test_the_servers_mode_closes_published_calendars(published):
    published.configure(service={"Publish Access Mode": 3})
    published.restart()
    assert published.request("GET", TEAM, user=None).status == 401
    assert published.request("GET", TEAM).status == 200


def test_a_calendar_without_a_name_is_imported_into_the_calendar(host):
    assert host.request("PUT", "/calendars/jo@example.test/", CALENDAR.format(uid="imported")).status == 201
    items = list((host.mailbox() / "Calendar").glob("*.CAL"))
    assert len(items) == 1 and "imported" in items[0].read_text(errors="replace")
    # The same event again replaces it, which is a success too.
    assert host.request("PUT", "/calendars/jo@example.test/", CALENDAR.format(uid="imported")).status == 201
    assert len(list((host.mailbox() / "Calendar").glob("*.CAL"))) == 1
    assert host.request("PUT", "/calendars/jo@example.test/", "no calendar").status == 500


def test_a_listing_of_a_published_calendar_describes_only_it(published):
    answer = published.request("PROPFIND", TEAM, '<propfind xmlns="DAV:"><prop><getetag/></prop></propfind>',
                               {"Depth": "1"})
    assert answer.status == 207
    assert answer.text.count("<D:response>") == 1 and "<D:href>/calendars/jo@example.test/team.ics</D:href>" in answer.text
