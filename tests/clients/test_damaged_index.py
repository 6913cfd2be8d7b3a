"""A folder index that was cut short, filled with garbage, emptied or deleted is rebuilt around what is left of it:
whole rows keep their UIDs, the other items get UIDs never given before, and the folder's last UID never goes back."""
import random
import re
import time
import xml.etree.ElementTree as ET

import pytest

from activesync import Collection, Device, sync, sync_until_done
from host import INDEX_FORMS, JO, Host

MAIL = "From: al@example.test\r\nTo: jo@example.test\r\nSubject: Note {number}\r\n\r\nText {number}\r\n"
ITEMS = {
    "Contacts": "<Contacts:FileAs>Person {number}</Contacts:FileAs><Contacts:FirstName>P{number}</Contacts:FirstName>",
    "Calendar": ("<Calendar:Subject>Meeting {number}</Calendar:Subject>"
                 "<Calendar:StartTime>20300101T1{number}0000Z</Calendar:StartTime>"
                 "<Calendar:EndTime>20300101T1{number}3000Z</Calendar:EndTime>"),
    "Tasks": "<Tasks:Subject>Task {number}</Tasks:Subject><Tasks:Complete>0</Tasks:Complete>",
}
FILES = "/MyFiles/"


class Folder:
    """Adds items to one folder of one kind and opens its index, through the protocol that serves it."""

    def __init__(self, host, name):
        self.host, self.name = host, name
        if name == "MyFiles":
            self.directory = host.file_area()
        else:
            self.directory = host.mailbox() / name
            self.device = Device(host)
            self.device.folder_sync()
            self.collection = Collection(name)
            sync(self.device, self.collection)

    def add(self, number):
        if self.name == "MyFiles":
            assert self.host.request("PUT", f"{FILES}file-{number}.txt", f"file {number}\n").status == 201
        elif self.name == "Inbox":
            self.host.deliver(MAIL.format(number=number))
        else:
            add = f"<Add><ClientId>c{number}</ClientId><ApplicationData>{ITEMS[self.name]}</ApplicationData></Add>"
            sync(self.device, self.collection, commands={self.collection: add.format(number=number)})
            assert self.collection.statuses[-1] == ("Add", "1")

    def open(self):
        if self.name == "MyFiles":
            assert self.host.request("PROPFIND", FILES, headers={"Depth": "1"}).status == 207
        else:
            sync(self.device, self.collection)

    @property
    def index(self):
        return self.directory / "_index.xml"

    def rows(self):
        """Each row's UID by its item, and the last UID."""
        root = ET.fromstring(self.index.read_bytes())
        last = root.get("LASTUID")
        last = int(last[1:], 16) if last.startswith("x") else int(last, 16) if last.startswith("0") else int(last)
        return {row.get("ID"): int(row.get("UID")) for row in root.iter("ELEMENT")}, last


def whole_rows(text, cut):
    """The items whose rows end before `cut`."""
    return {match[1] for match in re.finditer(r'<ELEMENT ID="([^"]+)"[^>]*>.*?</ELEMENT>', text) if match.end() <= cut}


DAMAGE = {
    "cut short": lambda text: text[:len(text) * 3 // 5],
    "filled with garbage": lambda text: bytes(random.Random(7).getrandbits(8) for _ in range(len(text))).decode("latin-1"),
    "emptied": lambda text: "",
    "deleted": None,
}


@pytest.mark.parametrize("damage", DAMAGE)
@pytest.mark.parametrize("folder_name", ["Inbox", "Contacts", "Calendar", "Tasks", "MyFiles"])
@pytest.mark.parametrize("restart", [False, True], ids=["running", "restarted"])
@pytest.mark.parametrize("form", INDEX_FORMS)
def test_a_rebuilt_index_keeps_the_uids_of_whole_rows_and_never_gives_one_again(tmp_path, folder_name, damage, restart,
                                                                               form):
    with Host(tmp_path, settings=INDEX_FORMS[form], service={"File Root Enabled": 1}) as host:
        folder = Folder(host, folder_name)
        for number in range(1, 6):
            folder.add(number)
            folder.open()
        before, last_before = folder.rows()
        assert len(before) == 5 and last_before >= 5

        text = folder.index.read_bytes().decode("latin-1")
        if DAMAGE[damage] is None:
            folder.index.unlink()
            kept = set()
        else:
            damaged = DAMAGE[damage](text)
            folder.index.write_bytes(damaged.encode("latin-1"))
            kept = whole_rows(text, len(damaged)) if damage == "cut short" else set()
        if restart:
            host.restart()
            folder = Folder(host, folder_name)
        folder.open()
        folder.add(6)
        folder.open()

        after, last_after = folder.rows()
        assert set(before) <= set(after) and len(after) == 6
        assert {item: after[item] for item in kept} == {item: before[item] for item in kept}
        # An item keeps its UID or gets one never given before; so no UID goes to another item.
        assert all(uid == before.get(item) or uid > last_before for item, uid in after.items()), (before, after)
        assert len(set(after.values())) == len(after)
        assert last_after >= max(after.values())


@pytest.mark.parametrize("damage", ["emptied", "deleted"])
def test_a_device_is_told_of_the_change_that_came_with_the_rebuild(tmp_path, damage):
    """A device's key is the folder's stamp. An index rebuilt after damage, here by a change made through HTTPMail in a
    process that never saw the old file, must get a stamp that no key has, even within the step of the last one, or
    the device would be told that nothing changed while the change waits."""
    with Host(tmp_path) as host:
        folder = Folder(host, "Inbox")
        folder.add(1)
        sync(folder.device, folder.collection)
        [(message, item)] = folder.collection.items.items()
        assert item.findtext("Read") == "0"
        if DAMAGE[damage] is None:
            folder.index.unlink()
        else:
            folder.index.write_bytes(DAMAGE[damage](folder.index.read_text()).encode())
        host.restart()
        read = host.request("PROPPATCH", f"/tqhttpmail/data/{JO}/folders/Inbox/{message}", "<hm:read>1</hm:read>")
        assert read.status == 207
        sync(folder.device, folder.collection)
        assert folder.collection.items[message].findtext("Read") == "1"


INBOX = f"/tqhttpmail/data/{JO}/folders/Inbox/"
MESSAGE_LIST = ('<?xml version="1.0"?><D:propfind xmlns:D="DAV:" xmlns:hm="urn:schemas:httpmail:">'
                '<D:prop><hm:read/></D:prop></D:propfind>')


def step_of(seconds):
    """The start of the two-second step that a stamp in seconds falls into."""
    return int(seconds) // 2 * 2


# The damage, how many steps before the device's key the clock is when the index is found damaged and rebuilt, and
# whether the host died with it. A rebuild that took the clock, or a step past the damaged file, would meet the key in
# the first two; one that took two steps past the clock, in the last, unless it followed the stamps that ran ahead. A
# process that still knows the index keeps the flags of a file that is gone.
CRASHES = [("deleted", 0, False), ("cut short", 1, True), ("cut short", 2, True)]


def crash_short_of_the_key(host, device, inbox, damage, steps, restart):
    """Runs the stamp ahead, has the device take it as its key, and damages and rebuilds the index `steps` steps short
    of the key. The device must then see the Add and the Change; whether the rebuild fell into that step."""
    index = host.mailbox() / "Inbox" / "_index.xml"
    known = set(inbox.items)
    while index.stat().st_mtime < time.time() + 2 * steps + 6:
        host.deliver(MAIL.format(number=len(known)))
    sync_until_done(device, inbox)
    key = step_of(index.stat().st_mtime)
    rows = [row.get("ID") for row in ET.fromstring(index.read_bytes()).iter("ELEMENT")]
    read = next(row for row in rows if row not in known)  # not the last row, so one that the cut leaves whole
    assert host.request("PROPPATCH", INBOX + read, "<hm:read>1</hm:read>").status == 207
    host.deliver(MAIL.format(number="new"))
    if restart:
        host.kill()
        host.start()
        # Warmed up by a request that reads no folder: this process has never seen the Inbox's index.
        assert host.request("OPTIONS", "/").status == 200
    start = key - 2 * steps
    in_time = time.time() < start
    time.sleep(max(0, start - time.time()))
    text = index.read_bytes().decode("latin-1")
    if damage == "deleted":
        index.unlink()
    else:
        index.write_bytes(text[:text.rindex("<ELEMENT") + 20].encode("latin-1"))
    assert host.request("PROPFIND", INBOX, MESSAGE_LIST, {"Depth": "1"}).status == 207
    in_time = in_time and step_of(time.time()) == start

    before = len(inbox.items)
    sync_until_done(device, inbox)
    assert len(inbox.items) == before + 1
    assert inbox.items[read].findtext("Read") == "1"
    return in_time


@pytest.mark.parametrize("damage,steps,restart", CRASHES,
                         ids=[f"{damage}-{steps}{'-restarted' * restart}" for damage, steps, restart in CRASHES])
def test_a_device_whose_key_ran_ahead_of_the_clock_is_told_what_waits_after_a_crash(tmp_path, damage, steps, restart):
    """Quick saves push the folder's stamp, which is a device's key, ahead of the clock. An Add and a Change come
    after the device's Sync; then the index is damaged, and a reader rebuilds it while the clock is still short of
    the key. The device's next Sync must carry both. A busy machine may miss the step: it is tried again."""
    with Host(tmp_path) as host:
        device = Device(host)
        device.folder_sync()
        inbox = Collection("Inbox")
        sync_until_done(device, inbox)
        assert any(crash_short_of_the_key(host, device, inbox, damage, steps, restart) for _ in range(5)), \
            "the host never rebuilt the index within the step short of the key"
