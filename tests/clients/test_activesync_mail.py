"""SendMail, SmartReply, SmartForward, ItemOperations, GetAttachment and MoveItems."""
import base64
import email
import email.policy
import re

import pytest

from activesync import Device, decode, encode
from host import JO
from shares import AL

DOMAIN = "mail.example.test"
EIGHT_BIT = "Grüße ]]> and a bare\nline feed\r\n".encode()


@pytest.fixture
def host(start_host):
    return start_host(mailboxes=(JO, AL), settings={"CONNECTORS": {"SMTP": {"Local Domain Name": DOMAIN}}})


def message(headers, body=EIGHT_BIT):
    return "".join(f"{name}: {value}\r\n" for name, value in headers.items()).encode() + b"\r\n" + body


def mime(data):
    return f"<MIME>{base64.b64encode(data).decode()}</MIME>"


def command_lines(text):
    return dict(line.split("=", 1) for line in text.split("\r\n") if line)


def sent_items(host):
    return {path.name: path.read_bytes() for path in (host.mailbox() / "Sent Items").glob("*.MAI")}


def inbox_ids(host, address=JO):
    return sorted(path.name for path in (host.mailbox(address) / "Inbox").glob("*.MAI"))


def test_sendmail_spools_the_message_byte_for_byte_and_keeps_a_copy(host):
    device = Device(host)
    sent = message({"From": JO, "To": AL, "BCC": "hidden@elsewhere.test", "Subject": "Grüße"})
    answer = device.send("SendMail", encode("SendMail", f"<ClientId>1</ClientId><SaveInSentItems/>{mime(sent)}"))
    assert (answer.status, answer.body) == (200, b"")

    [(command, spooled)] = host.spool()
    lines = command_lines(command)
    assert lines["Recipients"].split(";") == [f"[SMTP:{AL}]", "[SMTP:hidden@elsewhere.test]"]
    assert (lines["Sender"], lines["Account"], lines["User"]) == (f"[SMTP:{JO}]", "example.test", "jo")
    headers, body = spooled.split(b"\r\n\r\n", 1)
    assert body == EIGHT_BIT
    assert headers.startswith(f"Received: from ([127.0.0.1]) by {DOMAIN} with Tessaroute EAS; ".encode())
    assert b"BCC" not in headers.upper() and b"Subject: Gr\xc3\xbc\xc3\x9fe" in headers
    assert re.search(rb"\r\nMessage-ID: <[0-9A-F]{32}\.MAI@mail\.example\.test>\r\n", headers)
    assert list(sent_items(host).values()) == [spooled]


@pytest.mark.parametrize("form", ["wbxml", "rfc822"])
def test_a_sender_who_is_not_the_user_goes_out_as_the_user(host, form):
    device = Device(host)
    forged = message({"From": "boss@elsewhere.test", "To": AL, "Subject": "x"})
    if form == "rfc822":
        answer = device.send("SendMail", forged, query="&SaveInSent=F", headers={"Content-Type": "message/rfc822"})
    else:
        answer = device.send("SendMail", encode("SendMail", mime(forged)))
    assert answer.status == 200
    [(command, spooled)] = host.spool()
    assert command_lines(command)["Sender"] == f"[SMTP:{JO}]"
    assert b"From: boss@elsewhere.test" in spooled and not sent_items(host)


def test_mail_that_cannot_be_sent_is_refused_and_nothing_is_kept(host):
    device = Device(host)
    for unsendable in (message({"From": JO, "Subject": "nobody"}), b"no header block at all"):
        answer = device.send("SendMail", encode("SendMail", f"<SaveInSentItems/>{mime(unsendable)}"))
        assert answer.status == 500
    assert device.send("SendMail", encode("SendMail", "<SaveInSentItems/>")).status == 500
    assert host.spool() == [] and sent_items(host) == {}


PICTURE = bytes(range(256)) * 4


def with_attachment(subject):
    """A message with a binary attachment, as another mail program sends it."""
    return (
        f"From: {AL}\r\nTo: {JO}\r\nSubject: {subject}\r\nDate: Tue, 5 Mar 2024 14:07:09 +0100\r\nMIME-Version: 1.0\r\n"
        'Content-Type: multipart/mixed; boundary="b1"\r\n\r\n'
        "--b1\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nThe original text.\r\n"
        '--b1\r\nContent-Type: image/png; name="p.png"\r\nContent-Disposition: attachment; filename="p.png"\r\n'
        "Content-Transfer-Encoding: base64\r\n\r\n" + base64.encodebytes(PICTURE).decode().replace("\n", "\r\n") +
        "--b1--\r\n"
    )


def parts(spooled):
    parsed = email.message_from_bytes(spooled, policy=email.policy.default)
    return [(part.get_content_type(), part.get_filename(), part.get_payload(decode=True)) for part in parsed.walk()
            if not part.is_multipart()]


@pytest.mark.parametrize("command", ["SmartForward", "SmartReply"])
def test_a_smart_answer_quotes_the_original_and_marks_it(host, command):
    host.deliver(with_attachment("Plans"))
    [original] = inbox_ids(host)
    device = Device(host)
    mine = message({"From": JO, "To": AL, "Subject": "Fw: Plans"}, b"See below.\r\n")
    source = f"<Source><FolderId>Inbox</FolderId><ItemId>{original}</ItemId></Source>"
    answer = device.send(command, encode(command, f"<ClientId>2</ClientId><SaveInSentItems/>{source}{mime(mine)}"))
    assert (answer.status, answer.body) == (200, b"")

    [(command_text, spooled)] = host.spool()
    assert command_lines(command_text)["Recipients"] == f"[SMTP:{AL}]"
    found = parts(spooled)
    text = next(body.decode() for kind, name, body in found if kind == "text/plain")
    assert text.index("See below.") < text.index("-----Original Message-----") < text.index("The original text.")
    names = [name for kind, name, body in found if name]
    expected = ["Original.htm", "p.png"] if command == "SmartForward" else ["Original.htm"]
    assert names == expected
    if command == "SmartForward":
        assert found[-1] == ("image/png", "p.png", PICTURE)
    assert list(sent_items(host).values()) == [spooled]
    flag = "$Forwarded" if command == "SmartForward" else "ANSWERED"
    assert flag.upper() in (host.mailbox() / "Inbox/_index.xml").read_text().upper()


def test_a_long_id_names_the_original_when_the_folder_id_is_empty(host):
    host.deliver(with_attachment("Plans"))
    [original] = inbox_ids(host)
    mine = message({"From": JO, "To": AL, "Subject": "Re: Plans"}, b"Yes.\r\n")
    source = f"<Source><FolderId></FolderId><LongId>Inbox|{original}</LongId></Source>"
    assert Device(host).send("SmartReply", encode("SmartReply", f"<ClientId>3</ClientId>{source}{mime(mine)}")).status == 200
    [(_, spooled)] = host.spool()
    assert b"The original text." in spooled

