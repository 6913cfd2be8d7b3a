"""MeetingResponse and ResolveRecipients."""
from activesync import Device
from shares import AL

from host import JO

UID = "meeting-42@elsewhere.test"


def invitation(summary, start="20300301T090000Z", end="20300301T103000Z"):
    calendar = (f"BEGIN:VCALENDAR\r\nVERSION:2.0\r\nMETHOD:REQUEST\r\nBEGIN:VEVENT\r\nUID:{UID}\r\nSUMMARY:{summary}\r\n"
                f"DTSTART:{start}\r\nDTEND:{end}\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
    # Some programs send a stale copy first: the last calendar part is the one that counts.
    stale = calendar.replace(summary, "stale")
    return (f"From: {AL}\r\nTo: {JO}\r\nSubject: {summary}\r\nMIME-Version: 1.0\r\n"
            'Content-Type: multipart/alternative; boundary="b"\r\n\r\n'
            "--b\r\nContent-Type: text/plain\r\n\r\nPlease come.\r\n"
            f"--b\r\nContent-Type: text/calendar; method=REQUEST\r\n\r\n{stale}"
            f"--b\r\nContent-Type: text/calendar; method=REQUEST\r\n\r\n{calendar}--b--\r\n")


def respond(device, request_id, answer, collection="Inbox"):
    request = (f"<Request><UserResponse>{answer}</UserResponse><CollectionId>{collection}</CollectionId>"
               f"<RequestId>{request_id}</RequestId></Request>")
    result = device.command("MeetingResponse", request + request.replace(request_id, "second")).findall("Result")
    assert len(result) == 1
    return result[0].findtext("RequestId"), result[0].findtext("Status"), result[0].findtext("CalendarId")


def calendar_files(host):
    return {path.name: path.read_bytes() for path in (host.mailbox() / "Calendar").glob("*.CAL")}


def test_an_accepted_meeting_is_stored_once_and_a_decline_changes_nothing(host):
    host.deliver(invitation("Planning"))
    [request_id] = [path.name for path in (host.mailbox() / "Inbox").glob("*.MAI")]
    device = Device(host)

    assert respond(device, request_id, 3) == (request_id, "1", None)
    assert calendar_files(host) == {}

    _, status, calendar_id = respond(device, request_id, 1)
    assert status == "1" and list(calendar_files(host)) == [calendar_id]
    assert b"Planning" in calendar_files(host)[calendar_id]
    assert respond(device, request_id, 2) == (request_id, "1", calendar_id)
    assert list(calendar_files(host)) == [calendar_id]
    assert "<BUSYSTATUS>1</BUSYSTATUS>" in (host.mailbox() / "Calendar/_index.xml").read_text()

    before = calendar_files(host)
    for hostile in ("missing.MAI", f"../Inbox/{request_id}", "..", "_index.xml"):
        assert respond(device, hostile, 1)[1:] == ("2", None), hostile
    assert respond(device, request_id, 1, collection="..")[1:] == ("2", None)
    assert calendar_files(host) == before


def test_local_recipients_are_resolved_with_their_free_busy(start_host):
    host = start_host(mailboxes=(JO, AL))
    al = Device(host, user=AL)
    host.deliver(invitation("Busy", "20300301T090000Z", "20300301T100000Z"), AL)
    [request_id] = [path.name for path in (host.mailbox(AL) / "Inbox").glob("*.MAI")]
    assert respond(al, request_id, 1)[1] == "1"

    availability = "<Availability><StartTime>2030-03-01T08:00:00.000Z</StartTime><EndTime>2030-03-01T11:00:00.000Z</EndTime></Availability>"
    answer = Device(host).command("ResolveRecipients", f"<To>{AL}</To><To>nobody@elsewhere.test</To><To></To><To>{JO}</To>"
                                                       f"<Options>{availability}</Options>")
    assert answer.findtext("Status") == "1"
    found = {response.findtext("To"): response for response in answer.findall("Response")}
    assert list(found) == [AL, JO]
    recipient = found[AL].find("Recipient")
    assert [recipient.findtext(tag) for tag in ("Type", "DisplayName", "EmailAddress")] == ["1", AL, AL]
    assert recipient.findtext("Availability/MergedFreeBusy") == "002200"
    assert found[JO].findtext("Recipient/Availability/MergedFreeBusy") == "000000"

    plain = Device(host).command("ResolveRecipients", f"<To>{AL}</To>")
    assert plain.find("Response/Recipient/Availability") is None


def test_an_invitation_never_replaces_an_event_of_another_organizer(host):
    own = (f"BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VEVENT\r\nUID:{UID}\r\n"
           f"DTSTAMP:20240101T000000Z\r\nDTSTART:20300301T090000Z\r\nDTEND:20300301T100000Z\r\nSUMMARY:Mine\r\n"
           f"ORGANIZER:mailto:{JO}\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
    assert host.request("PUT", f"/dav/calendars/user/{JO}/Calendar/mine.ics", own).status == 201
    [(mine, kept)] = calendar_files(host).items()
    device = Device(host)

    # Without ORGANIZER the sender organizes; with one, it does. Each is a meeting of its own, answered in place.
    host.deliver(invitation("From al"))
    host.deliver(invitation("From eve").replace("BEGIN:VEVENT\r\n", "BEGIN:VEVENT\r\nORGANIZER:mailto:eve@else.test\r\n"))
    requests = sorted((path.read_bytes(), path.name) for path in (host.mailbox() / "Inbox").glob("*.MAI"))
    ids = set()
    for _, request_id in requests:
        _, status, calendar_id = respond(device, request_id, 1)
        assert status == "1" and calendar_id != mine
        assert respond(device, request_id, 2)[2] == calendar_id
        ids.add(calendar_id)
    files = calendar_files(host)
    assert len(ids) == 2 and set(files) == ids | {mine}
    assert files[mine] == kept
    assert sorted(b"From eve" in files[id] for id in ids) == [False, True]
