"""What one protocol does to a message, every other one sees: read marks, flags, moves and deletes written through
ActiveSync 2.5 and 14.0 or HTTPMail, and deliveries, each read back through every other protocol, with the delay until
the reader sees it. An ActiveSync reader hears of it through a Ping that waits while the change is made. SyncML carries
no mail, so it has no place here."""
import concurrent.futures
import time
import urllib.parse
import xml.etree.ElementTree as ET

import pytest

from activesync import Collection, Device, sync, sync_until_done
from host import PATIENCE, Host, wait_for

FOLDERS = "/tqhttpmail/data/jo@example.test/folders/"
DAV, HM = "{DAV:}", "{urn:schemas:httpmail:}"
MAIL = "From: al@example.test\r\nTo: jo@example.test\r\nSubject: {subject}\r\n\r\nText of {subject}\r\n"
MESSAGE_LIST = ('<?xml version="1.0"?><D:propfind xmlns:D="DAV:" xmlns:hm="urn:schemas:httpmail:" '
                'xmlns:m="urn:schemas:mailheader:"><D:prop><m:subject/><hm:read/></D:prop></D:propfind>')
PING = ("<HeartbeatInterval>300</HeartbeatInterval>"
        "<Folders><Folder><Id>Inbox</Id><Class>Email</Class></Folder></Folders>")
FLAG = "<Email:Flag><Email:FlagStatus>2</Email:FlagStatus><Email:FlagType>Follow up</Email:FlagType></Email:Flag>"
VERSIONS = {"as2.5": "2.5", "as14": "14.0", "as14 other": "14.0"}


def httpmail_inbox(host):
    """Each message of the Inbox with its read mark, as HTTPMail lists them."""
    answer = host.request("PROPFIND", FOLDERS + "Inbox/", MESSAGE_LIST, {"Depth": "1"})
    assert answer.status == 207
    return {urllib.parse.unquote(response.findtext(DAV + "href").rsplit("/", 1)[1]):
            response.findtext(f"{DAV}propstat/{DAV}prop/{HM}read")
            for response in ET.fromstring(answer.body).iter(DAV + "response")}


class Phone:
    """A device that holds the Inbox."""

    def __init__(self, host, name, device_id=None):
        device_id = device_id or name.replace(".", "").replace(" ", "")
        self.device = Device(host, device_id=device_id, version=VERSIONS[name])
        self.device.folder_sync()
        self.inbox = Collection("Inbox")
        sync_until_done(self.device, self.inbox)

    def command(self, content):
        """The status of the command's response, None for a Delete that succeeded."""
        sync(self.device, self.inbox, commands={self.inbox: content})
        return self.inbox.statuses[-1][1] if self.inbox.statuses else None

    def write(self, action, message):
        if action == "read":
            assert self.command(f"<Change><ServerId>{message}</ServerId><ApplicationData><Email:Read>1</Email:Read>"
                                "</ApplicationData></Change>") == "1"
        elif action == "flag":
            assert self.command(f"<Change><ServerId>{message}</ServerId><ApplicationData>{FLAG}</ApplicationData>"
                                "</Change>") == "1"
        elif action == "delete":
            assert self.command(f"<Delete><ServerId>{message}</ServerId></Delete>") in (None, "1")
        elif action == "move":
            moves = f"<Move><SrcMsgId>{message}</SrcMsgId><SrcFldId>Inbox</SrcFldId><DstFldId>Deleted Items</DstFldId></Move>"
            assert self.device.command("MoveItems", moves).findtext("Response/Status") == "3"

    def sees(self, action, message):
        item = self.inbox.items.get(message)
        if action in ("move", "delete"):
            return item is None
        if item is None:
            return False
        if action == "read":
            return item.findtext("Read") == "1"
        if action == "flag":
            return item.findtext("Flag/FlagStatus") == "2"
        return True  # a delivery


class Webmail:
    """HTTPMail, which has no flags."""

    def __init__(self, host):
        self.host = host

    def write(self, action, message):
        url = FOLDERS + "Inbox/" + message
        if action == "read":
            assert self.host.request("PROPPATCH", url, "<hm:read>1</hm:read>").status == 207
        elif action == "delete":
            assert self.host.request("DELETE", url).status == 207
        elif action == "move":
            destination = {"Destination": f"http://127.0.0.1:{self.host.port}{FOLDERS}Deleted%20Items/"}
            assert self.host.request("MOVE", url, headers=destination).status == 201

    def sees(self, action, message):
        inbox = httpmail_inbox(self.host)
        if action in ("move", "delete"):
            return message not in inbox
        return message in inbox and (action != "read" or inbox[message] == "1")


# Who can do what: deliveries only add, and neither HTTPMail nor ActiveSync 2.5 knows flags.
WRITES = [("as2.5", action) for action in ("read", "move", "delete")] + \
         [("as14", action) for action in ("read", "flag", "move", "delete")] + \
         [("httpmail", action) for action in ("read", "move", "delete")] + [("deliver", "add")]
READERS = ["as2.5", "as14", "as14 other", "httpmail"]


@pytest.mark.parametrize("writer,action", WRITES, ids=[f"{writer}-{action}" for writer, action in WRITES])
def test_what_one_protocol_writes_the_others_read(tmp_path, writer, action, record_property):
    with Host(tmp_path) as host, concurrent.futures.ThreadPoolExecutor(len(READERS)) as pool:
        host.deliver(MAIL.format(subject="First"))
        [message] = httpmail_inbox(host)
        sides = {name: Phone(host, name) for name in VERSIONS} | {"httpmail": Webmail(host)}
        readers = [name for name in READERS if name != writer and (action != "flag" or name.startswith("as14"))]
        # An ActiveSync reader waits as a phone does, and is woken by the change.
        def ping(name):
            answer = sides[name].device.command("Ping", PING)
            return answer, time.monotonic()

        pings = {name: pool.submit(ping, name) for name in readers if name in VERSIONS}
        time.sleep(0.2)  # for the Pings to arrive; one that comes later is woken by the next pass instead

        written = time.monotonic()
        if writer == "deliver":
            host.deliver(MAIL.format(subject="Second"))
            [message] = set(httpmail_inbox(host)) - {message}
        else:
            sides[writer].write(action, message)

        delays = {}
        for name in readers:
            if name in pings:
                answer, answered = pings[name].result(PATIENCE)
                delays[name] = answered - written
                assert answer.findtext("Status") == "2", (name, ET.tostring(answer))
                sync(sides[name].device, sides[name].inbox)
                assert sides[name].sees(action, message), name
            else:
                wait_for(lambda: sides[name].sees(action, message))
                delays[name] = time.monotonic() - written
        # A device that comes later sees it in its first sync.
        for name in readers:
            if name in VERSIONS:
                assert Phone(host, name, device_id=f"new{name}".replace(".", "").replace(" ", "")).sees(action, message)
        record_property("delays", {name: round(delay * 1000) for name, delay in delays.items()})
        print(f"{writer} {action}: " + ", ".join(f"{name} {delay * 1000:.0f} ms" for name, delay in delays.items()))
