"""Sync, GetItemEstimate and Ping: a device ends up with exactly what the store holds."""
import http.client
import random
import re
import shutil
import threading
import time
import xml.etree.ElementTree as ET

import pytest

from activesync import Collection, Device, decode, encode, sync, sync_body, sync_until_done
from host import JO, basic
from shares import AL, SHARED_CALENDAR, share_calendar

MAIL = "From: Al <al@example.test>\r\nTo: jo@example.test\r\nSubject: Note {n}\r\nMessage-ID: <{n}@example.test>\r\n\r\nText {n}\r\n"


def deliver(host, n):
    host.deliver(MAIL.format(n=n))


def store_ids(host, folder="Inbox"):
    return {file.name for file in (host.mailbox() / folder).glob("*.MAI")}


def subjects(collection):
    return sorted(item.findtext("Subject") for item in collection.items.values())


def synced(host, device_id="D1", version="14.0"):
    device = Device(host, device_id, version)
    device.folder_sync()
    return device


def ping(device, *folders, heartbeat=120):
    elements = "".join(f"<Folder><Id>{id}</Id><Class>Email</Class></Folder>" for id in folders)
    return device.command("Ping", f"<HeartbeatInterval>{heartbeat}</HeartbeatInterval><Folders>{elements}</Folders>")


@pytest.mark.parametrize("version", ["14.0", "12.1", "2.5"])
def test_every_mail_arrives_once_across_windows_deliveries_and_a_restart(host, version):
    for n in range(5):
        deliver(host, n)
    device = synced(host, version=version)
    inbox = Collection("Inbox")
    first = sync(device, inbox)
    assert inbox.key == "01" and first.findtext("Collections/Collection/Status") == "1" and not inbox.items

    answer = sync(device, inbox, window=2)
    assert answer.find("Collections/Collection/MoreAvailable") is not None and len(inbox.items) == 2
    assert inbox.key.startswith("02")
    deliver(host, 5)
    host.restart()
    sync_until_done(device, inbox, window=2)
    assert subjects(inbox) == [f"Note {n}" for n in range(6)]
    assert set(inbox.items) == store_ids(host)

    # Nothing more to say: from 12.1 on that is an empty answer, before it the collection without commands.
    answer = sync(device, inbox)
    if version == "2.5":
        [element] = answer.findall("Collections/Collection")
        assert element.findtext("Status") == "1" and element.find("Commands") is None
        assert element.findtext("SyncKey") == inbox.key
    else:
        assert answer is None


def test_a_change_in_the_stamp_of_the_answer_wakes_ping_and_reaches_sync(host):
    device = synced(host)
    inbox = Collection("Inbox")
    sync_until_done(device, inbox)
    deliver(host, 1)  # within the two seconds of the stamp that was just answered
    answer = ping(device, "Inbox")
    assert answer.findtext("Status") == "2" and [f.text for f in answer.findall("Folders/Folder")] == ["Inbox"]
    sync_until_done(device, inbox)
    assert subjects(inbox) == ["Note 1"]

    # A message that only the change flag announces.
    shutil.copy(host.mailbox() / "Inbox" / next(iter(store_ids(host))), host.mailbox() / "Inbox/0123456789ABCDEF0123456789ABCDEF.MAI")
    (host.mailbox() / "Inbox/_CHANGE.DTY").touch()
    assert ping(device, "Inbox").findtext("Status") == "2"
    sync_until_done(device, inbox)
    assert set(inbox.items) == store_ids(host) and len(inbox.items) == 2


def test_changes_left_unsent_still_wake_ping(host):
    device = synced(host)
    inbox = Collection("Inbox")
    sync_until_done(device, inbox)
    deliver(host, 1)
    sync(device, inbox, get_changes=False)
    assert not inbox.items
    assert ping(device, "Inbox").findtext("Status") == "2"
    sync_until_done(device, inbox)
    assert subjects(inbox) == ["Note 1"]


CONTACT = "<Contacts:FileAs>Lind, Ada</Contacts:FileAs><Contacts:FirstName>Ada</Contacts:FirstName><Contacts:LastName>Lind</Contacts:LastName><Contacts:Email1Address>ada@example.test</Contacts:Email1Address>"
TASK = "<Tasks:Subject>Water the plants</Tasks:Subject><Tasks:Importance>2</Tasks:Importance><Tasks:Complete>0</Tasks:Complete>"


@pytest.mark.parametrize("folder, data, field", [("Contacts", CONTACT, "Email1Address"), ("Tasks", TASK, "Subject")])
def test_an_added_item_reaches_the_other_device_once_though_the_add_is_replayed(host, folder, data, field):
    d1, d2 = synced(host, "D1"), synced(host, "D2")
    mine, theirs = Collection(folder), Collection(folder)
    sync_until_done(d1, mine)
    sync_until_done(d2, theirs)

    add = {mine: f"<Add><ClientId>c-1</ClientId><ApplicationData>{data}</ApplicationData></Add>"}
    key = mine.key
    sync(d1, mine, commands=add)
    [server_id] = mine.added.values()
    mine.key = key  # the answer was lost: the same request again
    sync(d1, mine, commands=add)
    assert mine.added == {"c-1": server_id} and mine.statuses == [("Add", "1"), ("Add", "1")]
    assert [file.name for file in (host.mailbox() / folder).iterdir() if not file.name.startswith("_")] == [server_id]

    sync_until_done(d2, theirs)
    assert list(theirs.items) == [server_id]
    sent = {element.tag: element.text for element in mine_data(data)}
    got = {element.tag: element.text for element in theirs.items[server_id]}
    assert got[field] == sent[field]
    sync_until_done(d1, mine)
    assert not mine.items  # its own Add does not come back

    # One that cannot be taken is refused, and leaves nothing behind.
    answer = sync(d1, mine, commands={mine: "<Add><ClientId>c-2</ClientId></Add>"})
    assert answer.findtext("Collections/Collection/Responses/Add/Status") == "6" and "c-2" not in mine.added
    assert [file.name for file in (host.mailbox() / folder).iterdir() if not file.name.startswith("_")] == [server_id]


def mine_data(data):
    return decode(encode("Sync", f"<Collections><Collection><Commands><Add><ApplicationData>{data}</ApplicationData></Add></Commands></Collection></Collections>"))[0][0][0][0][0]


def test_the_device_commands_apply_and_answer_each_with_its_status(host):
    for n in range(3):
        deliver(host, n)
    d1, d2 = synced(host, "D1"), synced(host, "D2")
    mine, theirs = Collection("Inbox"), Collection("Inbox")
    sync_until_done(d1, mine)
    sync_until_done(d2, theirs)
    first, second, third = sorted(mine.items)

    read = f"<Change><ServerId>{first}</ServerId><ApplicationData><Email:Read>1</Email:Read></ApplicationData></Change>"
    deletes = "".join(f"<Delete><ServerId>{id}</ServerId></Delete>" for id in (second, "", "..\\Inbox", "none.MAI"))
    fetch = f"<Fetch><ServerId>{third}</ServerId></Fetch><Fetch><ServerId>../{third}</ServerId></Fetch>"
    answer = sync(d1, mine, commands={mine: read + deletes + fetch})
    responses = answer.find("Collections/Collection/Responses")
    assert [(r.tag, r.findtext("ServerId"), r.findtext("Status")) for r in responses] == [
        ("Change", first, "1"),
        ("Delete", None, "8"),
        ("Delete", "..\\Inbox", "8"),
        ("Delete", "none.MAI", "8"),
        ("Fetch", third, "1"),
        ("Fetch", f"../{third}", "8"),
    ]
    assert responses[4].findtext("ApplicationData/Subject") == mine.items[third].findtext("Subject")
    assert store_ids(host) == {first, third} and len(store_ids(host, "Deleted Items")) == 1

    sync_until_done(d2, theirs)
    assert set(theirs.items) == {first, third} and theirs.items[first].findtext("Read") == "1"
    trash = Collection("Deleted Items")
    sync_until_done(d2, trash)
    assert set(trash.items) == store_ids(host, "Deleted Items")

    # Both change one item: the device that comes second hears of the conflict, and its values stand.
    unread = f"<Change><ServerId>{first}</ServerId><ApplicationData><Email:Read>0</Email:Read></ApplicationData></Change>"
    sync(d2, theirs, commands={theirs: unread})
    answer = sync(d1, mine, commands={mine: read.replace(">1<", ">1<")})
    assert answer.findtext("Collections/Collection/Responses/Change/Status") == "7"


def test_a_devices_own_flag_changes_are_not_sent_back_to_it_after_a_restart(host):
    for n in range(3):
        deliver(host, n)
    device = synced(host)
    inbox = Collection("Inbox")
    sync_until_done(device, inbox)
    for round, read in enumerate("101"):
        for id in sorted(inbox.items):
            change = f"<Change><ServerId>{id}</ServerId><ApplicationData><Email:Read>{read}</Email:Read></ApplicationData></Change>"
            answer = sync(device, inbox, commands={inbox: change})
            assert answer.findtext("Collections/Collection/Responses/Change/Status") == "1"
        host.restart()
        # A delivery has the folder compared with what the device holds, as read back from the disk.
        deliver(host, 3 + round)
        answer = sync(device, inbox)
        commands = answer.find("Collections/Collection/Commands")
        assert [command.tag for command in commands] == ["Add"], f"the device was sent its own changes to {read}"
    fresh = Collection("Inbox")
    sync_until_done(synced(host, "D2"), fresh)
    assert sorted(item.findtext("Read") for item in fresh.items.values()) == ["0", "1", "1", "1", "1", "1"]


def test_keys_of_answers_from_one_stamp_differ(host):
    deliver(host, 1)
    device = synced(host)
    inbox = Collection("Inbox")
    sync_until_done(device, inbox)
    stamp = inbox.key
    [id] = inbox.items
    keys = []
    for _ in range(3):
        sync(device, inbox, commands={inbox: f"<Fetch><ServerId>{id}</ServerId></Fetch>"})
        keys.append(inbox.key)
    assert keys == [f"{stamp}#1", f"{stamp}#2", f"{stamp}#3"]

    # The answer before the last may be asked for again, and is the same; an unknown key starts over.
    inbox.key = keys[1]
    answer = sync(device, inbox, commands={inbox: f"<Fetch><ServerId>{id}</ServerId></Fetch>"})
    assert inbox.key == keys[2]
    inbox.key = "12345"
    answer = sync(device, inbox)
    assert answer.findtext("Collections/Collection/Status") == "3" and inbox.key == "0"


def test_commands_apply_when_the_window_is_used_up(host):
    device = synced(host)
    inbox, contacts = Collection("Inbox"), Collection("Contacts")
    sync(device, inbox, contacts)
    sync(device, inbox, contacts)
    for n in range(3):
        deliver(host, n)
    add = f"<Add><ClientId>c-1</ClientId><ApplicationData>{CONTACT}</ApplicationData></Add>"
    answer = sync(device, inbox, contacts, global_window=2, commands={contacts: add})
    [_, element] = answer.findall("Collections/Collection")
    assert element.findtext("Responses/Add/Status") == "1" and element.find("MoreAvailable") is not None
    assert len(inbox.items) == 2
    for _ in range(3):
        sync(device, inbox, contacts, global_window=2)
    assert set(inbox.items) == store_ids(host) and not contacts.items
    assert list(contacts.added) == ["c-1"]


def test_what_a_device_sends_with_its_first_full_load_is_kept(host):
    d1, d2 = synced(host, "D1"), synced(host, "D2")
    mine, theirs = Collection("Contacts"), Collection("Contacts")
    sync_until_done(d2, theirs)
    sync(d2, theirs, commands={theirs: f"<Add><ClientId>c-1</ClientId><ApplicationData>{CONTACT}</ApplicationData></Add>"})
    [known] = theirs.added.values()

    sync(d1, mine)
    assert mine.key == "01"
    renamed = CONTACT.replace(">Ada<", ">Adele<")
    other = CONTACT.replace("ada@", "bo@")
    commands = (f"<Add><ClientId>c-2</ClientId><ApplicationData>{other}</ApplicationData></Add>"
                f"<Change><ServerId>{known}</ServerId><ApplicationData>{renamed}</ApplicationData></Change>")
    sync(d1, mine, commands={mine: commands})
    [made] = mine.added.values()
    # The answer is lost, and the device sends the same again to a host that has restarted since.
    mine.key, mine.items, mine.added = "01", {}, {}
    host.restart()
    sync(d1, mine, commands={mine: commands})
    assert mine.statuses == [("Add", "1"), ("Change", "1")] * 2 and mine.added == {"c-2": made}
    assert known in mine.items and made not in mine.items
    sync_until_done(d1, mine)
    assert list(mine.items) == [known] and mine.items[known].findtext("FirstName") == "Adele"

    third = Collection("Contacts")
    sync_until_done(synced(host, "D3"), third)
    assert set(third.items) == {known, made} and third.items[known].findtext("FirstName") == "Adele"
    assert third.items[made].findtext("Email1Address") == "bo@example.test"


def test_a_repeated_request_that_starts_over_keeps_what_it_sends(start_host):
    host = start_host(settings={"ActiveSync Lost Sync As New": 1})
    device = synced(host)
    contacts = Collection("Contacts")
    sync_until_done(device, contacts)
    add = f"<Add><ClientId>c-1</ClientId><ApplicationData>{CONTACT}</ApplicationData></Add>"
    key = contacts.key
    sync(device, contacts, commands={contacts: add})
    [made] = contacts.added.values()

    # The answer is lost and the host restarted: the device is given all anew, and its Add is not made twice.
    contacts.key, contacts.added = key, {}
    host.restart()
    sync(device, contacts, commands={contacts: add})
    assert contacts.statuses == [("Add", "1")] * 2 and contacts.added == {"c-1": made} and not contacts.items
    assert [file.name for file in (host.mailbox() / "Contacts").glob("*.VCF")] == [made]
    assert sync(device, contacts) is None


def test_a_waiting_sync_is_answered_with_the_change_or_at_once_with_news(host):
    device = synced(host)
    inbox = Collection("Inbox")
    sync_until_done(device, inbox)
    answers = []
    waiting = threading.Thread(target=lambda: answers.append(sync(device, inbox, wait=1)))
    waiting.start()
    time.sleep(0.5)  # long enough for the Sync to find nothing and wait
    deliver(host, 1)
    waiting.join()
    assert subjects(inbox) == ["Note 1"]

    add = f"<Add><ClientId>c-2</ClientId><ApplicationData>{CONTACT}</ApplicationData></Add>"
    contacts = Collection("Contacts")
    sync_until_done(device, contacts)
    answer = sync(device, contacts, wait=5, commands={contacts: add})
    assert answer.findtext("Collections/Collection/Responses/Add/Status") == "1"


def test_an_estimate_counts_what_a_sync_would_bring_and_changes_nothing(host):
    for n in range(4):
        deliver(host, n)
    device = synced(host)
    inbox = Collection("Inbox")
    sync(device, inbox)

    def estimate(key, **options):
        option = "".join(f"<AirSync:{name}>{value}</AirSync:{name}>" for name, value in options.items())
        body = f"<Collections><Collection><AirSync:SyncKey>{key}</AirSync:SyncKey><CollectionId>Inbox</CollectionId><AirSync:Options>{option}</AirSync:Options></Collection><Collection><AirSync:SyncKey>1</AirSync:SyncKey><CollectionId>{{0123}}</CollectionId></Collection></Collections>"
        answer = device.command("GetItemEstimate", body)
        return [(r.findtext("Status"), r.findtext("Collection/CollectionId"), r.findtext("Collection/Estimate")) for r in answer.findall("Response")]

    assert estimate("01") == [("1", "Inbox", "4"), ("1", "{0123}", "0")]
    sync(device, inbox, window=3)
    assert estimate(inbox.key, FilterType="0") == [("1", "Inbox", "1"), ("1", "{0123}", "0")]
    assert estimate(inbox.key) == estimate(inbox.key)
    sync_until_done(device, inbox)
    assert len(inbox.items) == 4


def test_a_folder_that_is_gone_or_no_folder_of_the_user_answers_12(start_host):
    host = start_host(mailboxes=(JO, "al@example.test"))
    device = synced(host)
    (host.mailbox() / "Gone").mkdir()
    (host.mailbox() / "_FOLDER.DTY").touch()
    device.folder_sync()
    gone = Collection(device.folder_id("Gone"))
    sync(device, gone)
    shutil.rmtree(host.mailbox() / "Gone")
    for collection in (gone, Collection("../al/Inbox"), Collection("SF:example.test/al/Inbox")):
        answer = sync(device, collection)
        assert answer.findtext("Status") == "12" and answer.find("Collections") is None
    assert [id.text for id in device.folder_sync().findall("Changes/Delete/ServerId")] == [gone.id]


class RandomRun:
    """Two devices, and mail that comes, goes and moves from outside, in an order that the seed chooses."""

    FOLDERS = ("Inbox", "Deleted Items")

    def __init__(self, host, seed):
        self.host = host
        self.random = random.Random(seed)
        self.devices = [synced(host, "R1"), synced(host, "R2")]
        self.views = {(device, folder): Collection(folder) for device in self.devices for folder in self.FOLDERS}
        self.contacts = {device: Collection("Contacts") for device in self.devices}
        self.names = []
        self.count = 0
        for (device, _), view in self.views.items():
            sync_until_done(device, view)
        for device, view in self.contacts.items():
            sync_until_done(device, view)

    def files(self, folder):
        return sorted((self.host.mailbox() / folder).glob("*.MAI"))

    def deliver(self):
        self.count += 1
        deliver(self.host, self.count)

    def remove_outside(self):
        if files := self.files("Inbox"):
            target = self.random.choice(["Deleted Items", None])
            chosen = self.random.choice(files)
            if target:
                shutil.move(chosen, self.host.mailbox() / target / chosen.name)
                (self.host.mailbox() / target / "_CHANGE.DTY").touch()
            else:
                chosen.unlink()
            (self.host.mailbox() / "Inbox/_CHANGE.DTY").touch()

    def pick(self):
        device = self.random.choice(self.devices)
        view = self.views[device, self.random.choice(self.FOLDERS)]
        return device, view

    def command(self, device, view):
        if not view.items:
            return ""
        id = self.random.choice(sorted(view.items))
        if self.random.random() < 0.5:
            read = self.random.choice("01")
            for flag in view.items[id].findall("Read"):
                flag.text = read
            return f"<Change><ServerId>{id}</ServerId><ApplicationData><Email:Read>{read}</Email:Read></ApplicationData></Change>"
        view.items.pop(id)
        return f"<Delete><ServerId>{id}</ServerId></Delete>"

    def sync(self, lose_answer=False):
        device, view = self.pick()
        commands = {view: self.command(device, view)}
        window = self.random.randint(1, 3)
        if lose_answer:
            key, items = view.key, dict(view.items)
            sync(device, view, window=window, commands=commands)
            view.key, view.items = key, items  # and the device sends the same request again
        sync(device, view, window=window, commands=commands)

    def add(self, lose_answer=False):
        """A device adds a contact; the answer may be lost, with or without a restart, and the request sent again."""
        device = self.random.choice(self.devices)
        view = self.contacts[device]
        self.count += 1
        name = f"Person {self.count}"
        data = f"<Contacts:FileAs>{name}</Contacts:FileAs><Contacts:LastName>{name}</Contacts:LastName>"
        commands = {view: f"<Add><ClientId>c-{self.count}</ClientId><ApplicationData>{data}</ApplicationData></Add>"}
        if view.key == "0":
            sync(device, view)  # a device that starts over sends nothing before its first key
        held = view.key, dict(view.items), dict(view.added)
        first = sync(device, view, commands=commands)
        print("ADD", device.device_id, name, held[0], lose_answer, first is not None and ET.tostring(first)[200:700])
        if lose_answer:
            view.key, view.items, view.added = held
            if self.random.random() < 0.5:
                self.host.restart()
            answer = sync(device, view, commands=commands)
            if answer.findtext("Collections/Collection/Status") == "3":
                view.added = {}  # it starts over, and is sent all that the store holds
        self.names.append(name)

    def move(self):
        """MoveItems out of the Inbox; the device drops the item, and hears of it in the other folder. The answer may
        be lost, and the request sent again."""
        device = self.random.choice(self.devices)
        view = self.views[device, "Inbox"]
        if not view.items:
            return
        id = self.random.choice(sorted(view.items))
        view.items.pop(id)
        move = f"<Move><SrcMsgId>{id}</SrcMsgId><SrcFldId>Inbox</SrcFldId><DstFldId>Deleted Items</DstFldId></Move>"
        for _ in range(self.random.choice([1, 2])):
            device.command("MoveItems", move)

    def step(self):
        action = self.random.choices(["deliver", "outside", "sync", "lost", "restart", "move", "add", "lost add"],
                                     [4, 2, 6, 2, 1, 2, 1, 1])[0]
        if action in ("add", "lost add"):
            self.add(lose_answer=action == "lost add")
        elif action == "move":
            self.move()
        elif action == "deliver":
            self.deliver()
        elif action == "outside":
            self.remove_outside()
        elif action == "restart":
            self.host.restart()
        else:
            self.sync(lose_answer=action == "lost")

    def finish(self):
        for folder in self.FOLDERS:
            expected = {file.name for file in self.files(folder)}
            held = []
            for device in self.devices:
                view = self.views[device, folder]
                sync_until_done(device, view, window=self.random.randint(1, 4))
                assert set(view.items) == expected, (device.device_id, folder)
                held.append({id: item.findtext("Read") for id, item in view.items.items()})
            assert held[0] == held[1]
        contacts = sorted((self.host.mailbox() / "Contacts").glob("*.VCF"))
        print([(f.name, re.search(r"\nN:([^;\r\n]*)", f.read_text())[1]) for f in contacts])
        assert sorted(re.search(r"\nN:([^;\r\n]*)", file.read_text())[1] for file in contacts) == sorted(self.names)
        expected = {file.name for file in contacts}
        for device, view in self.contacts.items():
            sync_until_done(device, view)
            assert set(view.items) | set(view.added.values()) == expected, device.device_id
            assert not set(view.items) & set(view.added.values()), device.device_id


@pytest.mark.parametrize("seed", [11, 4242, 105])
def test_a_random_run_leaves_both_devices_equal_to_the_store(host, seed):
    run = RandomRun(host, seed)
    for _ in range(5):
        run.deliver()
    for _ in range(70):
        run.step()
    run.finish()


OLD_MAIL = "From: al@example.test\r\nTo: jo@example.test\r\nSubject: Old {n}\r\nDate: Mon, 1 Jan 2024 10:00:00 +0000\r\n\r\nText\r\n"


def test_mail_that_leaves_the_filter_goes_window_by_window(host):
    for n in range(3):
        (host.mailbox() / f"Inbox/{n:032X}.MAI").write_text(OLD_MAIL.format(n=n))
    (host.mailbox() / "Inbox/_CHANGE.DTY").touch()
    device = synced(host)
    inbox = Collection("Inbox")
    sync_until_done(device, inbox)
    assert len(inbox.items) == 3

    week = "<FilterType>3</FilterType>"
    answer = sync(device, inbox, window=1, options=week)
    element = answer.find("Collections/Collection")
    assert len(element.findall("Commands/SoftDelete")) == 1 and element.find("MoreAvailable") is not None
    for _ in range(3):
        sync(device, inbox, window=1)
    assert not inbox.items
    deliver(host, 1)
    sync_until_done(device, inbox)
    assert subjects(inbox) == ["Note 1"]


def test_a_waiting_answer_that_is_lost_is_given_again(host):
    device = synced(host)
    inbox = Collection("Inbox")
    sync_until_done(device, inbox)
    connection = http.client.HTTPConnection("127.0.0.1", host.port, timeout=60)
    query = f"User={device.user}&DeviceId={device.device_id}&DeviceType={device.device_type}&Cmd=Sync"
    headers = {"Content-Type": "application/vnd.ms-sync.wbxml", "MS-ASProtocolVersion": "14.0", "Authorization": basic(device.user)}
    connection.request("POST", f"/Microsoft-Server-ActiveSync?{query}", encode("Sync", sync_body([inbox.request()], wait=1)), headers)
    time.sleep(0.5)  # long enough for the Sync to find nothing and wait
    connection.close()
    deliver(host, 1)
    assert ping(device, "Inbox").findtext("Status") == "2"
    sync_until_done(device, inbox)
    assert subjects(inbox) == ["Note 1"]


def appointment(client_id, subject):
    fields = {"Subject": subject, "StartTime": "20300107T120000Z", "EndTime": "20300107T130000Z", "UID": client_id}
    data = "".join(f"<Calendar:{tag}>{text}</Calendar:{tag}>" for tag, text in fields.items())
    return f"<Add><ClientId>{client_id}</ClientId><ApplicationData>{data}</ApplicationData></Add>"


@pytest.mark.parametrize("withdrawn", ["R", None])
def test_a_share_syncs_and_wakes_ping_only_with_full_rights(start_host, withdrawn):
    host = start_host(mailboxes=(JO, AL), settings={"ActiveSync Report Shares": 1})
    calendar = share_calendar(host, "F")
    owner, owners = Device(host, "A1", user=AL), Collection("Calendar")
    sync_until_done(owner, owners)
    sync(owner, owners, commands={owners: appointment("c-1", "Lunch")})
    device = synced(host)
    share = Collection(device.folder_id("al-Calendar"))
    sync_until_done(device, share)
    assert [item.findtext("Subject") for item in share.items.values()] == ["Lunch"]
    assert share.key not in ("0", "01") and sync(device, share) is None

    (calendar / "_CHANGE.DTY").touch()
    answer = ping(device, share.id)
    assert answer.findtext("Status") == "2" and answer.findtext("Folders/Folder") == share.id
    sync_until_done(device, share)
    sync(owner, owners, commands={owners: appointment("c-2", "Tea")})
    estimate = device.command("GetItemEstimate", f"<Collections><Collection><AirSync:SyncKey>{share.key}</AirSync:SyncKey>"
                              f"<CollectionId>{share.id}</CollectionId></Collection></Collections>")
    assert estimate.findtext("Response/Collection/Estimate") == "1"
    sync_until_done(device, share)
    assert sorted(item.findtext("Subject") for item in share.items.values()) == ["Lunch", "Tea"]
    # Rights taken away: the share is no longer the device's to read or watch.
    share_calendar(host, withdrawn)
    assert sync(device, share).findtext("Status") == "12"
    assert ping(device, share.id).findtext("Status") == "7"


def test_shares_are_not_served_unless_switched_on(start_host):
    host = start_host(mailboxes=(JO, AL))
    calendar = share_calendar(host, "F")
    device = synced(host)
    assert "al-Calendar" not in [folder.findtext("DisplayName") for folder in device.folders.values()]
    assert sync(device, Collection(SHARED_CALENDAR)).findtext("Status") == "12"
    (calendar / "_CHANGE.DTY").touch()
    assert ping(device, SHARED_CALENDAR).findtext("Status") == "7"


def test_a_sync_as_a_whole_is_refused_when_it_names_nothing_or_comes_too_soon(start_host):
    host = start_host(settings={"ActiveSync Recent Request Window": 30})
    device = synced(host)
    empty = device.send("Sync")
    assert decode(empty.body).findtext("Status") == "13"
    assert device.command("Sync", "<Partial/>").findtext("Status") == "13"

    inbox = Collection("Inbox")
    sync_until_done(device, inbox)
    assert sync(device, inbox).findtext("Status") == "16"
    # Keys 0 and 01 are never too soon.
    inbox.key = "0"
    assert sync(device, inbox).findtext("Collections/Collection/Status") == "1"
    assert sync(device, inbox).findtext("Collections/Collection/Status") == "1"


def test_an_empty_sync_repeats_the_last_one(host):
    device = synced(host)
    inbox = Collection("Inbox")
    sync_until_done(device, inbox)
    deliver(host, 1)
    answer = decode(device.send("Sync").body)
    inbox.apply(answer.find("Collections/Collection"))
    assert subjects(inbox) == ["Note 1"]


SECRET = "Subject: secret\r\nFrom: al@example.test\r\nTo: al@example.test\r\n\r\nthe secret text\r\n"
HOSTILE_FOLDERS = ["..", "../al/Inbox", "..\\al\\Inbox", "Inbox/../../al/Inbox", "/../al/Inbox", "SF:example.test/al/Inbox",
                   "SF:example.test/jo/../al/Inbox", "SF:other.test/al/Inbox", "$FILEROOT", "Public", "{" + "0" * 32 + "}", "0"]


def test_hostile_ids_reach_no_other_mailbox_through_sync_estimate_or_ping(start_host):
    host = start_host(mailboxes=(JO, AL), settings={"ActiveSync Report Shares": 1})
    host.deliver(SECRET, AL)
    [secret] = [path.name for path in (host.mailbox(AL) / "Inbox").glob("*.MAI")]
    before = {path: path.read_bytes() for path in host.mailbox(AL).rglob("*") if path.is_file()}
    device = synced(host)
    answers = []
    for folder in HOSTILE_FOLDERS:
        view = Collection(folder)
        for _ in range(2):
            answers.append(sync(device, view))
        assert answers[-1].findtext("Status") == "12", folder
        estimate = device.command("GetItemEstimate", f"<Collections><Collection><AirSync:SyncKey>01</AirSync:SyncKey><CollectionId>{folder}</CollectionId></Collection></Collections>")
        assert estimate.findtext("Response/Collection/Estimate") == "0", folder
        assert ping(device, folder).findtext("Status") == "7", folder
        device.folder_key = "0"  # as a device is told to by that answer
        device.folder_sync()

    inbox = Collection("Inbox")
    sync_until_done(device, inbox)
    for item in (f"../../al/Inbox/{secret}", f"..\\..\\al\\Inbox\\{secret}", f"{secret},x", "_index.xml", ".."):
        commands = (f"<Fetch><ServerId>{item}</ServerId></Fetch><Change><ServerId>{item}</ServerId><ApplicationData>"
                    f"<Email:Read>1</Email:Read></ApplicationData></Change><Delete><ServerId>{item}</ServerId></Delete>")
        answer = sync(device, inbox, commands={inbox: commands})
        statuses = [r.findtext("Status") for r in answer.find("Collections/Collection/Responses")]
        assert statuses == ["8", "8", "8"], item
        answers.append(answer)

    assert {path: path.read_bytes() for path in host.mailbox(AL).rglob("*") if path.is_file()} == before
    assert not [a for a in answers if a is not None and b"secret" in ET.tostring(a)]


def test_every_spelling_of_a_login_shares_the_one_state_of_its_mailbox(host):
    state = host.data / "Config/ActiveSync"
    # The first requests of one device, under three spellings at once.
    for n in range(20):
        devices = [Device(host, f"R{n}", user=user) for user in (JO.upper(), JO, "Jo@Example.Test")]
        threads = [threading.Thread(target=device.folder_sync) for device in devices]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
    assert [path.name for path in state.glob("*/*")] == ["jo"]
    assert len(list(state.glob("*/jo/R*"))) == 20

    # A state that was kept under another spelling stays the device's own.
    deliver(host, 1)
    upper = Device(host, "D9", user=JO.upper())
    upper.folder_sync()
    inbox = Collection("Inbox")
    sync_until_done(upper, inbox)
    host.stop()
    (state / "example.test/jo").rename(state / "example.test/JO")
    host.start()
    deliver(host, 2)
    lower = Device(host, "D9", user=JO)
    lower.folder_key, lower.folders = upper.folder_key, upper.folders
    assert sync(lower, inbox).findtext("Collections/Collection/Status") == "1"
    assert subjects(inbox) == ["Note 1", "Note 2"]
    assert [path.name for path in state.glob("*/*")] == ["JO"]
