"""No id that a device sends to the mail commands reaches another mailbox, nor any file that is no item."""
import base64

from activesync import Device, encode
from host import JO
from shares import AL

SECRET = "Subject: secret\r\nFrom: al@example.test\r\nTo: al@example.test\r\n\r\nthe secret text\r\n"


def files(host, address):
    return {path: path.read_bytes() for path in host.mailbox(address).rglob("*") if path.is_file()}


def test_hostile_ids_leave_another_mailbox_unread_and_unchanged(start_host):
    host = start_host(mailboxes=(JO, AL), settings={"ActiveSync Report Shares": 1})
    host.deliver(SECRET, AL)
    [secret] = [path.name for path in (host.mailbox(AL) / "Inbox").glob("*.MAI")]
    host.deliver("Subject: mine\r\n\r\nx")
    device = Device(host)
    device.folder_sync()
    before = files(host, AL)

    folders = ["..", "../al/Inbox", "..\\al\\Inbox", "Inbox/../../al/Inbox", "/../al/Inbox", "SF:example.test/al/Inbox",
               "SF:example.test/jo/../al/Inbox", "$FILEROOT", "Public", "{" + "0" * 32 + "}", "0", ""]
    items = [f"../../al/Inbox/{secret}", f"..\\..\\al\\Inbox\\{secret}", f"{secret},x", "_index.xml", ".", "..", ""]
    pairs = [(folder, secret) for folder in folders] + [("Inbox", item) for item in items]
    answers = []

    def send(command, content="", **arguments):
        answer = device.send(command, encode(command, content) if content else b"", **arguments)
        answers.append(answer.body)
        return answer

    mine = base64.b64encode(f"From: {JO}\r\nTo: {JO}\r\nSubject: re\r\n\r\nx".encode()).decode()
    for folder, item in pairs:
        source = f"<Source><FolderId>{folder}</FolderId><ItemId>{item}</ItemId></Source>"
        for command in ("SmartReply", "SmartForward"):
            assert send(command, f"<ClientId>1</ClientId>{source}<MIME>{mine}</MIME>").status == 400, (folder, item)
        reference = base64.b64encode(f"{folder}:{item}|1".encode()).decode()
        assert send("GetAttachment", query=f"&AttachmentName={reference}").status == 404, (folder, item)
        # The user's own Inbox may be emptied, of course.
        emptied = "" if folder == "Inbox" else (
            f"<EmptyFolderContents><AirSync:CollectionId>{folder}</AirSync:CollectionId>"
            "<Options><DeleteSubFolders/></Options></EmptyFolderContents>")
        send("ItemOperations", f"<Fetch><Store>Mailbox</Store><AirSync:CollectionId>{folder}</AirSync:CollectionId>"
                               f"<AirSync:ServerId>{item}</AirSync:ServerId></Fetch>"
                               f"<Fetch><Store>Mailbox</Store><AirSyncBase:FileReference>{reference}"
                               f"</AirSyncBase:FileReference></Fetch>{emptied}")
        send("MoveItems", f"<Move><SrcMsgId>{item}</SrcMsgId><SrcFldId>{folder}</SrcFldId><DstFldId>Inbox</DstFldId></Move>"
                          f"<Move><SrcMsgId>{item}</SrcMsgId><SrcFldId>Inbox</SrcFldId><DstFldId>{folder}</DstFldId></Move>")
        send("MeetingResponse", f"<Request><UserResponse>1</UserResponse><CollectionId>{folder}</CollectionId>"
                                f"<RequestId>{item}</RequestId></Request>")
        send("Search", f"<Store><Name>{folder}</Name><Query>secret</Query></Store>")

    assert files(host, AL) == before
    assert host.spool() == []
    assert not [body for body in answers if b"secret text" in body or b"al@example.test" in body]
    assert len(list((host.mailbox() / "Inbox").glob("*.MAI"))) == 1
