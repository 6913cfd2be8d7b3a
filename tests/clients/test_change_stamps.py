"""A change that keeps an item's size and falls into the two-second step of its previous version is seen all the
same: the next rescan takes it, and does not undo it."""
import xml.etree.ElementTree as ET

import pytest

from activesync import Collection, Device, sync, sync_until_done

FILES = "/MyFiles/"
DAV = "{DAV:}"
MAIL = "From: al@example.test\r\nTo: jo@example.test\r\nSubject: {subject}\r\n\r\nText\r\n"


def names(host):
    answer = host.request("PROPFIND", FILES, headers={"Depth": "1"})
    assert answer.status == 207
    return {href.text.rstrip("/").rsplit("/", 1)[-1] for href in ET.fromstring(answer.body).iter(DAV + "href")} - {"MyFiles"}


def test_a_file_renamed_to_a_name_of_the_same_length_keeps_its_new_name(start_host):
    host = start_host(service={"File Root Enabled": 1})
    for round in range(10):
        old, new = f"a{round}.txt", f"b{round}.txt"
        assert host.request("PUT", FILES + old, "same\n").status == 201
        assert old in names(host)
        move = host.request("MOVE", FILES + old, headers={"Destination": f"http://127.0.0.1:{host.port}{FILES}{new}"})
        assert move.status == 201
        for _ in range(2):  # the rescan, then a plain load
            listed = names(host)
            assert new in listed and old not in listed, round
        assert host.request("GET", FILES + new).text == "same\n"


def subjects(index):
    return {row.get("ID"): row.findtext("SUBJECT") for row in ET.fromstring(index.read_bytes()).iter("ELEMENT")}


def test_a_message_rewritten_behind_the_index_within_its_step_is_indexed_again(host):
    device = Device(host)
    device.folder_sync()
    inbox = Collection("Inbox")
    folder = host.mailbox() / "Inbox"
    for round in range(5):
        host.deliver(MAIL.format(subject="Note A"))
        sync(device, inbox)
        [message] = [file for file in folder.glob("*.MAI") if subjects(folder / "_index.xml")[file.name] == "Note A"]
        # As another service of the server would: the same size, and the folder flagged.
        message.write_bytes(message.read_bytes().replace(b"Note A", b"Note B"))
        (folder / "_CHANGE.DTY").write_text("changed")
        sync(device, inbox)
        assert subjects(folder / "_index.xml")[message.name] == "Note B", round


ITEMS = {
    "Contacts": ("<Contacts:FileAs>{name}</Contacts:FileAs>", "FileAs"),
    "Calendar": ("<Calendar:Subject>{name}</Calendar:Subject><Calendar:StartTime>20300101T100000Z</Calendar:StartTime>"
                 "<Calendar:EndTime>20300101T110000Z</Calendar:EndTime>", "Subject"),
    "Tasks": ("<Tasks:Subject>{name}</Tasks:Subject><Tasks:Complete>0</Tasks:Complete>", "Subject"),
}


@pytest.mark.parametrize("folder_name", ITEMS)
def test_an_item_rewritten_behind_the_index_within_its_step_reaches_the_phone(host, folder_name):
    data, field = ITEMS[folder_name]
    writer, reader = Device(host, "D1"), Device(host, "D2")
    for device in (writer, reader):
        device.folder_sync()
    mine, theirs = Collection(folder_name), Collection(folder_name)
    sync_until_done(writer, mine)
    sync_until_done(reader, theirs)
    for round in range(3):
        add = f"<Add><ClientId>c{round}</ClientId><ApplicationData>{data.format(name='Name A')}</ApplicationData></Add>"
        sync(writer, mine, commands={mine: add})
        server_id = mine.added[f"c{round}"]
        mine.items[server_id] = ET.Element("ApplicationData")  # the writer holds what it added
        item = host.mailbox() / folder_name / server_id
        sync(reader, theirs)
        item.write_bytes(item.read_bytes().replace(b"Name A", b"Name B"))
        (host.mailbox() / folder_name / "_CHANGE.DTY").write_text("changed")
        sync(reader, theirs)
        assert theirs.items[server_id].findtext(field) == "Name B", round
