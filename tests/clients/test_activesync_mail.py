"""SendMail, SmartReply, SmartForward, ItemOperations, GetAttachment and MoveItems."""
import base64
import email
import email.policy
import re
import struct

import pytest

from activesync import Collection, Device, decode, encode, sync, sync_until_done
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
    # The blind copy goes in the command alone; the message id's hex may spell "BCC" by chance.
    assert not re.search(rb"(?im)^bcc:", headers) and b"hidden@elsewhere.test" not in headers
    assert b"Subject: Gr\xc3\xbc\xc3\x9fe" in headers
    assert re.search(rb"\r\nMessage-ID: <[0-9A-F]{32}\.MAI@mail\.example\.test>\r\n", headers)
    assert list(sent_items(host).values()) == [spooled]
    sent_folder = Collection("Sent Items")
    sync_until_done(device, sent_folder)
    [copy] = sent_folder.items.values()
    assert (copy.findtext("Subject"), copy.findtext("Read")) == ("Grüße", "1")


def test_a_replaced_message_goes_out_byte_for_byte(host):
    host.deliver(with_attachment("Plans"))
    [original] = inbox_ids(host)
    mine = message({"From": JO, "To": AL, "Subject": "Re: Plans"})
    source = f"<Source><FolderId>Inbox</FolderId><ItemId>{original}</ItemId></Source>"
    content = f"<ClientId>4</ClientId>{source}<ReplaceMime/>{mime(mine)}"
    assert Device(host).send("SmartReply", encode("SmartReply", content)).status == 200
    [(_, spooled)] = host.spool()
    assert spooled.split(b"\r\n\r\n", 1)[1] == EIGHT_BIT


@pytest.mark.parametrize("version, form", [("14.0", "wbxml"), ("12.1", "rfc822"), ("2.5", "rfc822")])
def test_a_sender_who_is_not_the_user_goes_out_as_the_user(host, version, form):
    device = Device(host, version=version)
    forged = message({"From": "boss@elsewhere.test", "To": AL, "Subject": "x"})
    if form == "rfc822":
        answer = device.send("SendMail", forged, query="&SaveInSent=F", headers={"Content-Type": "message/rfc822"})
    else:
        answer = device.send("SendMail", encode("SendMail", mime(forged)))
    assert answer.status == 200
    [(command, spooled)] = host.spool()
    assert command_lines(command)["Sender"] == f"[SMTP:{JO}]"
    assert b"boss@elsewhere.test" not in spooled and f'\r\nFrom: "jo" <{JO}>\r\n'.encode() in spooled
    assert not sent_items(host)


def test_mail_that_cannot_be_sent_is_refused_and_nothing_is_kept(host):
    device = Device(host)
    for unsendable in (message({"From": JO, "Subject": "nobody"}), b"no header block at all"):
        answer = device.send("SendMail", encode("SendMail", f"<SaveInSentItems/>{mime(unsendable)}"))
        assert answer.status == 400
    for command in ("SendMail", "SmartReply", "SmartForward"):
        for body, headers in [(b"", {}), (b"", {"Content-Type": "message/rfc822"}),
                              (encode(command, "<ClientId>1</ClientId><SaveInSentItems/>"), {})]:
            assert device.send(command, body, headers=headers).status == 400, (command, body, headers)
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
    assert list(sent_items(host).values()) == [spooled]
    if command == "SmartForward":
        assert found[-1] == ("image/png", "p.png", PICTURE)
        # The copy in Sent Items serves the forwarded attachment as it was.
        sent_folder = Collection("Sent Items")
        sync_until_done(device, sent_folder)
        [copy] = sent_folder.items.values()
        [reference] = [attachment.findtext("FileReference") for attachment in copy.findall("Attachments/Attachment")
                       if attachment.findtext("DisplayName") == "p.png"]
        answer = fetch(device, f"<Fetch><Store>Mailbox</Store><AirSyncBase:FileReference>{reference}"
                               "</AirSyncBase:FileReference></Fetch>", multipart=True)
        assert split_multipart(answer.body)[1] == PICTURE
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


def split_multipart(body):
    """The parts of an application/vnd.ms-sync.multipart body."""
    [count] = struct.unpack_from("<i", body)
    spans = struct.unpack_from(f"<{2 * count}i", body, 4)
    return [body[offset:offset + length] for offset, length in zip(spans[::2], spans[1::2])]


def fetch(device, content, multipart=False):
    headers = {"MS-ASAcceptMultiPart": "T"} if multipart else {}
    answer = device.send("ItemOperations", encode("ItemOperations", content), headers=headers)
    assert answer.status == 200
    return answer


def test_an_attachment_is_fetched_whole_inline_multipart_and_alone(host):
    host.deliver(with_attachment("Plans"))
    [original] = inbox_ids(host)
    device = Device(host)
    item = decode(fetch(device, f"<Fetch><Store>Mailbox</Store><AirSync:CollectionId>Inbox</AirSync:CollectionId>"
                                f"<AirSync:ServerId>{original}</AirSync:ServerId></Fetch>").body)
    assert item.findtext("Status") == item.findtext("Response/Fetch/Status") == "1"
    fetched = item.find("Response/Fetch")
    assert [fetched.findtext(tag) for tag in ("CollectionId", "ServerId", "Class")] == ["Inbox", original, "Email"]
    assert fetched.findtext("Properties/Subject") == "Plans"
    [attachment] = fetched.findall("Properties/Attachments/Attachment")
    assert attachment.findtext("DisplayName") == "p.png"
    file_reference = attachment.findtext("FileReference")
    assert base64.b64decode(file_reference).decode() == f"/Inbox:{original}|2"
    operation = f"<Fetch><Store>Mailbox</Store><AirSyncBase:FileReference>{file_reference}</AirSyncBase:FileReference></Fetch>"

    inline = decode(fetch(device, operation).body)
    assert inline.findtext("Status") == inline.findtext("Response/Fetch/Status") == "1"
    properties = inline.find("Response/Fetch/Properties")
    assert properties.findtext("ContentType") == "image/png"
    assert base64.b64decode(properties.findtext("Data")) == PICTURE

    answer = fetch(device, operation, multipart=True)
    assert answer.headers["Content-Type"] == "application/vnd.ms-sync.multipart"
    wbxml, data = split_multipart(answer.body)
    assert decode(wbxml).findtext("Response/Fetch/Properties/Part") == "1" and data == PICTURE

    alone = device.send("GetAttachment", query=f"&AttachmentName={file_reference}")
    assert (alone.status, alone.headers["Content-Type"], alone.body) == (200, "image/png", PICTURE)


def move(device, *moves):
    content = "".join(f"<Move><SrcMsgId>{item}</SrcMsgId><SrcFldId>{source}</SrcFldId><DstFldId>{target}</DstFldId></Move>"
                      for item, source, target in moves)
    answer = device.command("MoveItems", content)
    return [(response.findtext("SrcMsgId"), response.findtext("Status"), response.findtext("DstMsgId"))
            for response in answer.findall("Response")]


def test_moves_are_made_before_they_are_answered(host):
    for subject in ("one", "two", "three"):
        host.deliver(f"Subject: {subject}\r\n\r\nx")
    one, two, three = inbox_ids(host)
    device = Device(host)
    device.folder_sync()
    archive = device.create_folder("Archive")
    trash = device.folder_id("Deleted Items")

    answers = move(device, (one, "Inbox", archive), ("gone.MAI", "Inbox", archive), (two, "Inbox", trash),
                   (three, "Inbox", archive), (one, "Inbox", "Inbox"))
    # Grouped by source and destination, in the order of their keys.
    assert answers == [(two, "3", two), (one, "4", None), (one, "3", one), ("gone.MAI", "1", None), (three, "3", three)]
    assert sorted(path.name for path in (host.mailbox() / "Archive").glob("*.MAI")) == sorted([one, three])
    assert inbox_ids(host) == []
    # The answer was lost, and the device asks again.
    assert move(device, (one, "Inbox", archive)) == [(one, "1", None)]
    assert move(device, (one, archive, "{" + "0" * 32 + "}"), (one, "..", "Inbox")) == [(one, "1", None), (one, "2", None)]


def test_emptying_a_folder_keeps_the_folder(host):
    device = Device(host)
    device.folder_sync()
    archive = device.create_folder("Archive")
    old = device.create_folder("Old", archive)
    for subject in ("one", "two"):
        host.deliver(f"Subject: {subject}\r\n\r\nx")
    assert [result[1] for result in move(device, *[(id, "Inbox", archive) for id in inbox_ids(host)])] == ["3", "3"]

    def empty(collection, subfolders=False):
        options = "<Options><DeleteSubFolders/></Options>" if subfolders else ""
        answer = decode(fetch(device, f"<EmptyFolderContents><AirSync:CollectionId>{collection}</AirSync:CollectionId>"
                                      f"{options}</EmptyFolderContents>").body)
        return answer.findtext("Status"), answer.findtext("Response/EmptyFolderContents/Status")

    assert empty(archive) == ("1", "1")
    folder = host.mailbox() / "Archive"
    assert not list(folder.glob("*.MAI")) and (folder / "Old").is_dir()
    assert empty(archive, subfolders=True) == ("1", "1")
    assert folder.is_dir() and not (folder / "Old").exists()
    assert [id.text for id in device.folder_sync().findall("Changes/Delete/ServerId")] == [old]
    assert device.folder_sync().findtext("Changes/Count") == "0"

    answer = decode(fetch(device, "<EmptyFolderContents></EmptyFolderContents><Fetch><Store>Mailbox</Store></Fetch>").body)
    assert [answer.findtext(path) for path in ("Status", "Response/EmptyFolderContents/Status", "Response/Fetch/Status")] \
        == ["17", "2", "1"]


def test_fetching_an_item_that_is_gone_makes_the_device_start_over_but_keeps_a_wipe(host):
    device = Device(host)
    device.folder_sync()
    assert [path.name for path in device.state.iterdir()]
    (device.state / "State.xml").write_text("<State><RemoteWipe>Pending</RemoteWipe></State>")
    answer = decode(fetch(device, "<Fetch><Store>Mailbox</Store><AirSync:CollectionId>Inbox</AirSync:CollectionId>"
                                  "<AirSync:ServerId>0123456789ABCDEF0123456789ABCDEF.MAI</AirSync:ServerId></Fetch>").body)
    assert answer.findtext("Status") == answer.findtext("Response/Fetch/Status") == "6"
    assert [path.name for path in device.state.iterdir()] == ["State.xml"]
    assert "Pending" in (device.state / "State.xml").read_text()


def ping(device, *collections):
    folders = "".join(f"<Folder><Id>{collection}</Id><Class>Email</Class></Folder>" for collection in collections)
    return device.command("Ping", f"<HeartbeatInterval>60</HeartbeatInterval><Folders>{folders}</Folders>")


def test_another_device_sees_folders_and_moves_of_the_first(host):
    for subject in ("one", "two", "three"):
        host.deliver(f"Subject: {subject}\r\n\r\nx")
    d1, d2 = Device(host, "D1"), Device(host, "D2")
    inbox1, inbox2 = Collection("Inbox"), Collection("Inbox")
    for device, inbox in ((d1, inbox1), (d2, inbox2)):
        device.folder_sync()
        sync_until_done(device, inbox)
        assert len(inbox.items) == 3

    archive = d1.create_folder("Travel")
    assert d1.folder_command("FolderUpdate", ServerId=archive, ParentId="0", DisplayName="Archive").findtext("Status") == "1"
    one, two, three = sorted(inbox1.items)
    assert [answer[1] for answer in move(d1, (one, "Inbox", archive), (two, "Inbox", archive))] == ["3", "3"]
    assert ping(d2, "Inbox").findtext("Status") == "7"

    # The device that moved them drops them itself; the other is told.
    answer = sync(d1, inbox1)
    assert answer is None or not answer.findall("Collections/Collection/Commands/Delete")
    sync(d2, inbox2)
    assert set(inbox2.items) == {three}
    d2.folder_sync()
    moved = Collection(d2.folder_id("Archive"))
    sync_until_done(d2, moved)
    assert set(moved.items) == {one, two}

    assert decode(fetch(d1, f"<EmptyFolderContents><AirSync:CollectionId>{archive}</AirSync:CollectionId>"
                            "</EmptyFolderContents>").body).findtext("Status") == "1"
    sync(d2, moved)
    assert moved.items == {}
    assert d1.folder_command("FolderDelete", ServerId=archive).findtext("Status") == "1"
    assert ping(d2, "Inbox").findtext("Status") == "7"
    assert [id.text for id in d2.folder_sync().findall("Changes/Delete/ServerId")] == [moved.id]


def test_the_account_can_give_sent_mail_its_own_from(start_host):
    host = start_host(mailboxes=(JO, AL), settings={"ActiveSync Replace From Header": 1})
    device = Device(host)
    sent = message({"From": "Someone <someone@elsewhere.test>", "To": AL, "Subject": "x"})
    host.set_option("DefaultAddress", "", "example.test/jo")
    host.sql("DELETE FROM address_map WHERE source = ?", f"[SMTP:{JO}]")
    # Without an address of its own the mailbox sends nothing in another's name.
    assert device.send("SendMail", encode("SendMail", mime(sent))).status == 400
    host.set_option("DefaultAddress", "jo.doe@example.test", "example.test/jo")
    host.set_option("DisplayName", "Jo Doe", "example.test/jo")
    assert device.send("SendMail", encode("SendMail", mime(sent))).status == 200

    [(second, second_message)] = host.spool()
    assert command_lines(second)["Sender"] == "[SMTP:jo.doe@example.test]"
    assert b'From: "Jo Doe" <jo.doe@example.test>\r\n' in second_message


def test_attachments_are_not_served_when_switched_off(start_host):
    host = start_host(settings={"ActiveSync Allow Attachments": 0})
    host.deliver(with_attachment("Plans"))
    [original] = inbox_ids(host)
    file_reference = base64.b64encode(f"/Inbox:{original}|2".encode()).decode()
    device = Device(host)
    answer = decode(fetch(device, f"<Fetch><Store>Mailbox</Store><AirSyncBase:FileReference>{file_reference}"
                                  "</AirSyncBase:FileReference></Fetch>").body)
    assert answer.findtext("Response/Fetch/Status") == "6" and answer.find("Response/Fetch/Properties") is None
    assert device.send("GetAttachment", query=f"&AttachmentName={file_reference}").status == 404


def test_a_reply_can_quote_the_original_as_text_with_its_headers(start_host):
    settings = {"ActiveSync Original Content Mode": 0, "ActiveSync Original As Attachment": 0,
                "CONNECTORS": {"SMTP": {"Local Domain Name": DOMAIN}}}
    host = start_host(mailboxes=(JO, AL), settings=settings)
    host.deliver(with_attachment("Plans"))
    [original] = inbox_ids(host)
    mine = message({"From": JO, "To": AL, "Subject": "Re: Plans"}, b"Fine.\r\n")
    source = f"<Source><FolderId>Inbox</FolderId><ItemId>{original}</ItemId></Source>"
    assert Device(host).send("SmartForward", encode("SmartForward", f"<ClientId>5</ClientId>{source}{mime(mine)}")).status == 200
    [(_, spooled)] = host.spool()
    found = parts(spooled)
    text = next(body.decode() for kind, name, body in found if kind == "text/plain").replace("\r\n", "\n")
    assert text.startswith("Fine.\n-----Original Message-----\nFrom: al@example.test\n"
                           "Sent: Tue, 5 Mar 2024 14:07:09 +0100\nTo: jo@example.test\nSubject: Plans\n\n\nThe original text.")
    assert [name for kind, name, body in found if name] == ["p.png"]


def test_older_clients_name_the_original_in_the_url(host):
    host.deliver(with_attachment("Plans"))
    [original] = inbox_ids(host)
    mine = message({"From": JO, "To": AL, "Subject": "Fw: Plans"}, b"For you.\r\n")
    device = Device(host, version="12.1")
    query = f"&CollectionId=&FolderId=Inbox&ItemId={original}&SaveInSent=T"
    answer = device.send("SmartForward", mine, query=query, headers={"Content-Type": "message/rfc822"})
    assert (answer.status, answer.body) == (200, b"")
    [(_, spooled)] = host.spool()
    assert [name for kind, name, body in parts(spooled) if name] == ["Original.htm", "p.png"]
    assert list(sent_items(host).values()) == [spooled]
