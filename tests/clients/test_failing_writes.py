"""Each kind of write, through each protocol, on a disk that fails it: the answer says so and nothing changed, and the
same request without the fault succeeds and changes what it should. Where the item is stored and only the index behind
it cannot be saved, the write did happen, and the answer says that."""
import dataclasses
import re
import typing
import xml.etree.ElementTree as ET

import pytest

from activesync import Collection, Device, encode, sync, sync_until_done
from host import JO, Host
from syncml import sync as syncml_sync
from test_activesync_mail import mime
from test_activesync_meetings import invitation
from test_syncml_items import CARD as SYNCML_CARD, delete as syncml_delete, item, item_codes, opened, vcard

FOLDERS = f"/tqhttpmail/data/{JO}/folders/"
BOOK = f"/dav/addressbooks/user/{JO}/Contacts/"
CALENDAR = f"/dav/calendars/user/{JO}/Calendar/"
OUTBOX = f"/dav/calendars/user/{JO}/Outbox$/"
PUBLISHED = f"/calendars/{JO}/team.ics"
COLOUR = ('<?xml version="1.0"?><D:propertyupdate xmlns:D="DAV:" xmlns:A="http://apple.com/ns/ical/"><D:set><D:prop>'
          "<A:calendar-color>#FF0000FF</A:calendar-color></D:prop></D:set></D:propertyupdate>")
FILES = "/MyFiles/"
MAIL = "From: al@example.test\r\nTo: jo@example.test\r\nSubject: Kept\r\nX-Read: 0\r\n\r\nText\r\n"
READ = ('<?xml version="1.0"?><D:propertyupdate xmlns:D="DAV:" xmlns:hm="urn:schemas:httpmail:">'
        "<D:set><D:prop><hm:read>1</hm:read></D:prop></D:set></D:propertyupdate>")
CARD = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:ann\r\nN:Doe;Ann;;;\r\nFN:{name}\r\nEND:VCARD\r\n"
EVENT = ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VEVENT\r\nUID:meet\r\nDTSTAMP:20240101T000000Z\r\n"
         "DTSTART:20240301T100000Z\r\nDTEND:20240301T110000Z\r\nSUMMARY:{name}\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")


def unwritable(part):
    """A folder that cannot be written: nothing in it can be made, changed, renamed or removed."""
    return [(operation, "access-denied", part) for operation in ("write", "flush", "rename", "remove", "mkdir")]


def full(part):
    return [(operation, "disk-full", part) for operation in ("write", "flush")]


def stored(host):
    """Every folder and item file of the mailbox, its file area and the queue, with its content, and the flags of the
    messages, which their folders' indexes hold."""
    roots = [host.mailbox(), host.data / "Postoffices/example.test/FILEROOT", host.data / "Queues"]
    files = {str(file.relative_to(host.data)): file.read_bytes() if file.is_file() else None for root in roots
             if root.exists() for file in root.rglob("*") if not file.name.startswith("_") or kept(file.name)}
    return files | {str(index.relative_to(host.data)): flags(index) for index in host.mailbox().rglob("_index.xml")}


def flags(index):
    """Each message's flags, by its file."""
    return sorted((row.get("ID"), row.findtext("FLAGSTATUS")) for row in ET.fromstring(index.read_bytes()).iter("ELEMENT")
                  if row.get("ID", "").upper().endswith(".MAI"))


def kept(name):
    """The store's own files that clients write: a folder's options and its published calendars."""
    return name == "_options.xml" or name.endswith(".ics")


def only_message(host, folder="Inbox"):
    [message] = [file.name for file in (host.mailbox() / folder).glob("*.MAI")]
    return message


def inner_statuses_succeed(answer):
    return answer.status < 300 and not re.search(rb"<D:status>HTTP/1.1 [45]", answer.body)


@dataclasses.dataclass
class Write:
    name: str
    request: typing.Callable  # (host) -> Answer
    rules: list
    setup: typing.Callable = lambda host: None
    succeeded: typing.Callable = inner_statuses_succeed
    failed_as: typing.Callable = lambda answer: True  # how the failure must be told, where that matters


def destination(host, folder):
    return {"Destination": f"http://127.0.0.1:{host.port}{FOLDERS}{folder}/"}


def hrefs(host, folder="Inbox"):
    return f'<?xml version="1.0"?><D:x xmlns:D="DAV:"><D:href>{only_message(host, folder)}</D:href></D:x>'


def deliver(host):
    host.deliver(MAIL)


WRITES = [
    Write("HTTPMail PROPPATCH of the read flag", lambda host: host.request(
        "PROPPATCH", f"{FOLDERS}Inbox/{only_message(host)}", READ), full("Inbox"), deliver),
    Write("HTTPMail BPROPPATCH of the read flag", lambda host: host.request(
        "BPROPPATCH", f"{FOLDERS}Inbox/", READ.replace("</D:set>", "</D:set>" + hrefs(host)[21:])), full("Inbox"), deliver),
    Write("HTTPMail DELETE of a message", lambda host: host.request(
        "DELETE", f"{FOLDERS}Inbox/{only_message(host)}"), unwritable("Inbox"), deliver),
    Write("HTTPMail BDELETE", lambda host: host.request("BDELETE", f"{FOLDERS}Inbox/", hrefs(host)),
          unwritable("Inbox"), deliver),
    Write("HTTPMail MOVE", lambda host: host.request(
        "MOVE", f"{FOLDERS}Inbox/{only_message(host)}", headers=destination(host, "Deleted%20Items")),
        unwritable("Deleted Items"), deliver),
    Write("HTTPMail COPY", lambda host: host.request(
        "COPY", f"{FOLDERS}Inbox/{only_message(host)}", headers=destination(host, "Sent%20Items")), full("Sent Items"), deliver),
    Write("HTTPMail BMOVE", lambda host: host.request(
        "BMOVE", f"{FOLDERS}Inbox/", hrefs(host), destination(host, "Sent%20Items")), unwritable("Sent Items"),
        deliver),
    Write("HTTPMail BCOPY", lambda host: host.request(
        "BCOPY", f"{FOLDERS}Inbox/", hrefs(host), destination(host, "Sent%20Items")), full("Sent Items"), deliver),
    Write("HTTPMail POST into a folder", lambda host: host.request("POST", f"{FOLDERS}Sent%20Items/", MAIL),
          full("Sent Items")),
    Write("HTTPMail POST to send", lambda host: host.request(
        "POST", f"{FOLDERS}Outbox/", "MAIL FROM:<jo@example.test>\r\nRCPT TO:<al@example.test>\r\n\r\n" + MAIL),
        full("Queues")),
    Write("HTTPMail MKCOL", lambda host: host.request("MKCOL", f"{FOLDERS}Made/"), unwritable("Made")),
    Write("file area MKCOL", lambda host: host.request("MKCOL", FILES + "Made/"), unwritable("Made"),
          lambda host: host.request("PROPFIND", FILES, headers={"Depth": "1"})),
    Write("file area PUT", lambda host: host.request("PUT", FILES + "a.txt", "new\n"), full("FILEROOT"),
          lambda host: host.request("PROPFIND", FILES, headers={"Depth": "1"})),
    Write("file area PUT over a file", lambda host: host.request("PUT", FILES + "a.txt", "newer\n"), full("FILEROOT"),
          lambda host: host.request("PUT", FILES + "a.txt", "old\n")),
    Write("file area DELETE", lambda host: host.request("DELETE", FILES + "a.txt"), unwritable("FILEROOT"),
          lambda host: host.request("PUT", FILES + "a.txt", "old\n")),
    Write("file area MOVE", lambda host: host.request(
        "MOVE", FILES + "a.txt", headers={"Destination": f"http://127.0.0.1:{host.port}{FILES}b.txt"}),
        unwritable("FILEROOT"), lambda host: host.request("PUT", FILES + "a.txt", "old\n")),
    Write("file area COPY", lambda host: host.request(
        "COPY", FILES + "a.txt", headers={"Destination": f"http://127.0.0.1:{host.port}{FILES}b.txt"}),
        full("FILEROOT"), lambda host: host.request("PUT", FILES + "a.txt", "old\n")),
    Write("CardDAV PUT", lambda host: host.request("PUT", BOOK + "ann.vcf", CARD.format(name="Ann")), full("Contacts")),
    Write("CardDAV PUT over a card", lambda host: host.request("PUT", BOOK + "ann.vcf", CARD.format(name="Bea")),
          full("Contacts"), lambda host: host.request("PUT", BOOK + "ann.vcf", CARD.format(name="Ann"))),
    Write("CardDAV DELETE", lambda host: host.request("DELETE", BOOK + "ann.vcf"), unwritable("Contacts"),
          lambda host: host.request("PUT", BOOK + "ann.vcf", CARD.format(name="Ann"))),
    Write("CalDAV PUT", lambda host: host.request("PUT", CALENDAR + "meet.ics", EVENT.format(name="Meet")),
          full("Calendar")),
    Write("CalDAV PUT over an event", lambda host: host.request("PUT", CALENDAR + "meet.ics", EVENT.format(name="Two")),
          full("Calendar"), lambda host: host.request("PUT", CALENDAR + "meet.ics", EVENT.format(name="Meet"))),
    Write("CalDAV DELETE", lambda host: host.request("DELETE", CALENDAR + "meet.ics"), unwritable("Calendar"),
          lambda host: host.request("PUT", CALENDAR + "meet.ics", EVENT.format(name="Meet"))),
    Write("CalDAV PROPPATCH", lambda host: host.request("PROPPATCH", CALENDAR, COLOUR), full("_options.xml")),
    Write("CalDAV POST of an invitation", lambda host: host.request("POST", OUTBOX, EVENT.format(name="Meet").replace(
        "UID:meet", "UID:meet\r\nORGANIZER:mailto:jo@example.test\r\nATTENDEE:mailto:al@example.test")),
        full("Queues")),
    Write("WebCal PUT", lambda host: host.request("PUT", PUBLISHED, EVENT.format(name="Team")), full("Calendar")),
    Write("WebCal DELETE", lambda host: host.request("DELETE", PUBLISHED), unwritable("Calendar"),
          lambda host: host.request("PUT", PUBLISHED, EVENT.format(name="Team"))),
]


def phone(host, folder):
    """The host's one device, with its collection of `folder` synced."""
    if not hasattr(host, "phone"):
        host.phone, host.collections = Device(host), {}
        host.phone.folder_sync()
    if folder not in host.collections:
        host.collections[folder] = Collection(folder)
        sync_until_done(host.phone, host.collections[folder])
    return host.phone, host.collections[folder]


def synced(folder, command):
    """A Sync that sends `command(collection)`; gives the collection's status and the statuses of the commands."""
    def run(host):
        device, collection = phone(host, folder)
        known = len(collection.statuses)
        answer = sync(device, collection, commands={collection: command(collection)})
        return answer.findtext("Collections/Collection/Status"), collection.statuses[known:]
    return run


def sync_succeeded(result):
    status, statuses = result
    return status == "1" and all(status in ("1", None) for _, status in statuses)


def told_to_try_again(result):
    """A server error, not "not found", which would have the device drop an item that is still there."""
    return [status for _, status in result[1]] == ["5"]


CONTACT = "<Contacts:FileAs>{name}</Contacts:FileAs><Contacts:FirstName>{name}</Contacts:FirstName>"


def add_contact(host):
    assert sync_succeeded(synced("Contacts", lambda _: ADD.format(id="c1", name="Ann"))(host))


def server_id(collection):
    return collection.added["c1"]


ADD = "<Add><ClientId>{id}</ClientId><ApplicationData>" + CONTACT + "</ApplicationData></Add>"


def moved(host):
    device, inbox = phone(host, "Inbox")
    [item] = inbox.items
    folders = {folder.findtext("DisplayName"): id for id, folder in device.folders.items()}
    content = (f"<Move><SrcMsgId>{item}</SrcMsgId><SrcFldId>{folders['Inbox']}</SrcFldId>"
               f"<DstFldId>{folders['Deleted Items']}</DstFldId></Move>")
    return device.command("MoveItems", content).findtext("Response/Status")


def deliver_and_sync(host):
    deliver(host)
    phone(host, "Inbox")


def sendmail(host):
    body = MAIL.replace("Subject: Kept", "Subject: Sent")
    answer = Device(host).send("SendMail", encode("SendMail", f"<ClientId>s1</ClientId>{mime(body.encode())}"))
    return answer.status, answer.body


def smart(command, host):
    source = f"<Source><FolderId>Inbox</FolderId><ItemId>{only_message(host)}</ItemId></Source>"
    body = MAIL.replace("Subject: Kept", "Subject: Fw: Kept").replace("To: jo@", "To: al@").encode()
    answer = Device(host).send(command, encode(command, f"<ClientId>f1</ClientId>{source}{mime(body)}"))
    return answer.status, answer.body


def deliver_to_trash(host):
    deliver(host)
    message = only_message(host)
    (host.mailbox() / "Inbox" / message).rename(host.mailbox() / "Deleted Items" / message)
    phone(host, "Deleted Items")


def emptied(host):
    device, _ = phone(host, "Deleted Items")
    trash = next(id for id, folder in device.folders.items() if folder.findtext("DisplayName") == "Deleted Items")
    operation = f"<EmptyFolderContents><AirSync:CollectionId>{trash}</AirSync:CollectionId></EmptyFolderContents>"
    return device.command("ItemOperations", operation).findtext("Response/EmptyFolderContents/Status")


def made_folder(host):
    device, _ = phone(host, "Inbox")
    host.made = device.create_folder("Old")


def renamed(host):
    device, _ = phone(host, "Inbox")
    return device.folder_command("FolderUpdate", ServerId=host.made, ParentId="0", DisplayName="New").findtext("Status")


def deleted_folder(host):
    device, _ = phone(host, "Inbox")
    return device.folder_command("FolderDelete", ServerId=host.made).findtext("Status")


WRITES += [
    Write("ActiveSync Sync Add", synced("Contacts", lambda _: ADD.format(id="c2", name="Bea")), full("Contacts"),
          lambda host: phone(host, "Contacts"), sync_succeeded),
    Write("ActiveSync Sync Change", synced("Contacts", lambda collection: (
        f"<Change><ServerId>{server_id(collection)}</ServerId><ApplicationData>{CONTACT.format(name='Cy')}"
        "</ApplicationData></Change>")), full("Contacts"), add_contact, sync_succeeded, told_to_try_again),
    Write("ActiveSync Sync Delete", synced("Contacts", lambda collection: (
        f"<Delete><ServerId>{server_id(collection)}</ServerId></Delete>")),
        unwritable("Contacts") + unwritable("Deleted Items"), add_contact, sync_succeeded, told_to_try_again),
    Write("ActiveSync MoveItems", moved, unwritable("Deleted Items"), deliver_and_sync, lambda status: status == "3"),
    Write("ActiveSync SendMail", sendmail, full("Queues"), succeeded=lambda answer: answer == (200, b"")),
    Write("ActiveSync SmartForward", lambda host: smart("SmartForward", host), full("Queues"), deliver,
          lambda answer: answer == (200, b"")),
    Write("ActiveSync MeetingResponse", lambda host: Device(host).command("MeetingResponse", (
        f"<Request><UserResponse>1</UserResponse><CollectionId>Inbox</CollectionId>"
        f"<RequestId>{only_message(host)}</RequestId></Request>")).findtext("Result/Status"), full("Calendar"),
        lambda host: host.deliver(invitation("Planning")), lambda status: status == "1"),
    Write("ActiveSync EmptyFolderContents", emptied, unwritable("Deleted Items"), deliver_to_trash,
          lambda status: status == "1"),
    Write("ActiveSync FolderCreate", lambda host: phone(host, "Inbox")[0].folder_command(
        "FolderCreate", ParentId="0", DisplayName="Made", Type="12").findtext("Status"), unwritable("Made"),
        lambda host: phone(host, "Inbox"), lambda status: status == "1"),
    Write("ActiveSync FolderUpdate", renamed, unwritable("New"), made_folder, lambda status: status == "1"),
    Write("ActiveSync FolderDelete", deleted_folder, unwritable("Old"), made_folder, lambda status: status == "1"),
]


def syncml(command, sent):
    """One SyncML session of the phone that sends `sent`; gives the codes of its `command`s."""
    def run(host):
        reply = opened(host, "IMEI:W").send(syncml_sync(*SYNCML_CARD, sent))
        return [code for _, code in item_codes(reply, command)]
    return run


def syncml_succeeded(codes):
    return bool(codes) and all(code in ("200", "201") for code in codes)


def card_of_a_phone(host):
    assert syncml_succeeded(syncml("Add", item("Add", "c1", vcard("Ann")))(host))


WRITES += [
    Write("SyncML Add", syncml("Add", item("Add", "c2", vcard("Bea"))), full("Contacts"), succeeded=syncml_succeeded),
    Write("SyncML Replace", syncml("Replace", item("Replace", "c1", vcard("Cy"))), full("Contacts"), card_of_a_phone,
          syncml_succeeded),
    Write("SyncML Delete", syncml("Delete", syncml_delete("c1")), unwritable("Contacts") + unwritable("Deleted Items"),
          card_of_a_phone, syncml_succeeded),
]


def shown(answer):
    return (answer.status, answer.body[:600]) if hasattr(answer, "status") else answer


@pytest.mark.parametrize("write", WRITES, ids=lambda write: write.name)
def test_a_write_that_fails_is_answered_as_failed_and_changes_nothing(tmp_path, write):
    with Host(tmp_path, service={"File Root Enabled": 1}, faults=True) as host:
        write.setup(host)
        before = stored(host)
        with host.failing(*write.rules):
            answer = write.request(host)
        assert not write.succeeded(answer) and write.failed_as(answer), shown(answer)
        assert stored(host) == before

        answer = write.request(host)
        assert write.succeeded(answer), shown(answer)
        assert stored(host) != before


# The item is there, and only the index behind it, which is rebuilt from the items, could not be saved.
@pytest.mark.parametrize("write", [write for write in WRITES if write.name.startswith(
    ("CardDAV PUT", "CalDAV PUT", "ActiveSync Sync Add", "ActiveSync Sync Change", "SyncML Add", "SyncML Replace"))],
    ids=lambda write: write.name)
def test_an_item_stored_before_its_index_failed_is_answered_as_stored(tmp_path, write):
    with Host(tmp_path, faults=True) as host:
        write.setup(host)
        before = stored(host)
        with host.failing(*full("_index.xml")):
            answer = write.request(host)
        assert stored(host) != before and write.succeeded(answer), shown(answer)
