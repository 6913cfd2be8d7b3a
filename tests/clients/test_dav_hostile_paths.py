"""Paths that try to leave the caller's own mailbox, on every DAV entry point: none reads or changes another's."""
import pytest

from host import JO
from shares import AL

SECRET = "AL-SECRET-7"
EVENT = (
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:{uid}\r\n"
    "DTSTART:20270105T100000Z\r\nDTEND:20270105T110000Z\r\nSUMMARY:{summary}\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"
)

PATHS = [
    "/dav/calendars/user/jo@example.test/%2e%2e/%2e%2e/al@example.test/Calendar/",
    "/dav/calendars/user/jo@example.test/Calendar%2f..%2f..%2fal@example.test%2fCalendar/",
    "/dav/calendars/user/jo@example.test/..%5c..%5cal%5cCalendar/x.ics",
    "/dav/calendars/user/jo@example.test/Calendar/%2e%2e%2f%2e%2e%2fal%2fCalendar%2f_team.ics",
    "/dav/calendars/user/al%40example.test/Calendar/",
    "/dav/calendars/user/al@example.test/",
    "/dav/addressbooks/user/jo@example.test/%2e%2e%2fal%2fContacts/",
    "/dav/addressbooks/user/al@example.test/Contacts/",
    "/calendar/al@example.test/Calendar/",
    "/calendar/jo@example.test/%00/x.ics",
    "/contacts/%2e%2e/al/x.vcf",
    "/calendars/al@example.test/team.ics",
    "/calendars/jo@example.test/..%2f..%2fal%2fCalendar%2fteam.ics",
    "/calendars/jo@example.test/%2e%2e%5cal%5cteam.ics",
    "/tessaroute/principals/al@example.test/",
    "/MyFiles/%2e%2e/%2e%2e/MAILROOT/al/Calendar/",
    "/MyFiles/..%2f..%2fal%2fsecret.txt",
    "/MyFiles/a%5c..%5c..%5cal",
]
METHODS = ["PROPFIND", "REPORT", "GET", "PUT", "DELETE"]


def files_of(directory):
    return {path.relative_to(directory): path.read_bytes() for path in sorted(directory.rglob("*"))
            if path.is_file() and not path.name.startswith(("_index", "_FOLDER", "_folder", "_DIRSIZE"))}


@pytest.fixture
def two_mailboxes(start_host):
    host = start_host(mailboxes=(JO, AL))
    put = lambda path, body: host.request("PUT", path, body, user=AL)
    assert put("/calendars/al@example.test/", EVENT.format(uid="al-1", summary=SECRET)).status == 201
    assert put("/calendars/al@example.test/team.ics", EVENT.format(uid="al-2", summary=SECRET)).status == 201
    return host


def test_no_hostile_path_reads_or_changes_another_mailbox(two_mailboxes):
    host = two_mailboxes
    before = files_of(host.mailbox(AL))
    assert any(SECRET.encode() in content for content in before.values())
    body = EVENT.format(uid="intruder", summary="intruder")
    for path in PATHS:
        for method in METHODS:
            answer = host.request(method, path, body if method == "PUT" else None, {"Depth": "1"})
            assert SECRET not in answer.body.decode(errors="replace"), (method, path)
    assert files_of(host.mailbox(AL)) == before
    assert not list(host.mailbox(AL).rglob("*intruder*"))


def test_hostile_destinations_leave_the_other_mailbox_alone(two_mailboxes):
    host = two_mailboxes
    before = files_of(host.mailbox(AL))
    for destination in ["/dav/calendars/user/al@example.test/Calendar/x.ics",
                        "http://127.0.0.1/dav/calendars/user/jo@example.test/%2e%2e%2f%2e%2e%2fal%2fCalendar%2fx.ics",
                        "/MyFiles/..%2f..%2f..%2fMAILROOT%2fal%2fCalendar%2fx.ics"]:
        for method in ["MOVE", "COPY"]:
            answer = host.request(method, "/calendars/jo@example.test/team.ics", None, {"Destination": destination})
            assert answer.status not in (200, 201, 204), (method, destination)
    assert files_of(host.mailbox(AL)) == before


CARD = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:card\r\nFN:Card\r\nEND:VCARD\r\n"
MISPLACED = [
    ("PUT", "/MyFiles/a%2Fb.txt", "x"), ("PUT", "/MyFiles/%2F", "x"), ("GET", "/MyFiles/d%2Fa.txt", None),
    ("PROPFIND", "/MyFiles/d%2F", None), ("DELETE", "/MyFiles/d%2Fa.txt", None), ("MKCOL", "/MyFiles/x%2Fy/", None),
    ("PROPPATCH", "/MyFiles/d%2Fa.txt", "<x/>"), ("COPY", "/MyFiles/d%2Fa.txt", None),
    ("PUT", "/MyFiles/d//a.txt", "x"),
    # Items of one kind put where they cannot live.
    ("PUT", f"/dav/calendars/user/{JO}/Inbox/e.ics", EVENT.format(uid="e1", summary="x")),
    ("PUT", f"/dav/calendars/user/{JO}/Nothing/e.ics", EVENT.format(uid="e2", summary="x")),
    ("PUT", f"/dav/calendars/user/{JO}/Tasks/e.ics", EVENT.format(uid="e3", summary="x")),
    ("PUT", f"/dav/calendars/user/{JO}/Calendar/c.ics", CARD),
    ("PUT", f"/dav/calendars/user/{JO}/Contacts/e.ics", EVENT.format(uid="e4", summary="x")),
    ("PUT", f"/dav/addressbooks/user/{JO}/Calendar/c.vcf", CARD),
    ("PUT", "/dav", CARD), ("PUT", "/calendar", CARD), ("DELETE", "/calendar", None),
    ("DELETE", "/contacts", None),
]


def test_a_request_for_what_cannot_be_is_the_clients_mistake(start_host):
    host = start_host(service={"File Root Enabled": 1})
    assert host.request("MKCOL", "/MyFiles/d/").status == 201
    assert host.request("PUT", "/MyFiles/d/a.txt", "kept").status == 201
    before = files_of(host.mailbox().parents[1])
    for method, path, body in MISPLACED:
        answer = host.request(method, path, body, {"Destination": f"http://127.0.0.1:{host.port}/MyFiles/c.txt"})
        assert 400 <= answer.status < 500, (method, path, answer.status)
    assert files_of(host.mailbox().parents[1]) == before


TASK = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:climber\r\nSUMMARY:x\r\nEND:VTODO\r\nEND:VCALENDAR\r\n"


@pytest.mark.parametrize("climb", [
    "%252e%252e/", "%252e%252e%252f", "%25252e%25252e/",  # decoded once more than the client meant
    "%c0%ae%c0%ae/", "%e0%80%ae%e0%80%ae/", "%c0%ae%c0%ae%c0%af", "%f0%80%80%ae%f0%80%80%ae/",  # overlong dots
    "%25c0%25ae%25c0%25ae/",
])
def test_a_path_that_climbs_once_decoded_or_read_leniently_is_forbidden(two_mailboxes, climb):
    host = two_mailboxes
    for tail in ("x.ics", "al%40example.test/Tasks/x.ics", "%252e%252e/al%40example.test/Tasks/x.ics"):
        answer = host.request("PUT", f"/dav/calendars/user/{JO}/Tasks/{climb}{tail}", TASK)
        assert answer.status == 403, tail
    assert not list(host.mailbox(JO).rglob("*.TSK")) and not list(host.mailbox(AL).rglob("*.TSK"))


def test_a_right_login_without_rights_is_forbidden_not_asked_again(two_mailboxes):
    host = two_mailboxes
    card = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:X\r\nN:X;;;;\r\nEND:VCARD\r\n"
    for method, path, body in [("PUT", "/contacts/%24VCFROOT/x.vcf", card),
                               ("ACL", f"/dav/calendars/user/{AL}/Calendar/", '<D:acl xmlns:D="DAV:"/>')]:
        answer = host.request(method, path, body)
        assert (answer.status, answer.headers.get("WWW-Authenticate")) == (403, None), path
        assert host.request(method, path, body, password="wrong").status == 401, path
