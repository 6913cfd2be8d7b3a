"""SyncEvolution moving contacts, events and tasks both ways through the real host."""
import re
import xml.etree.ElementTree as ElementTree

import pytest

from host import JO
from syncevolution import SyncEvolution

CALENDAR = ("text/calendar", "syncFormat=text/x-vcalendar", "forceSyncFormat=1")


def card(name, note=""):
    extra = f"NOTE:{note}\r\n" if note else ""
    return f"BEGIN:VCARD\r\nVERSION:3.0\r\nN:{name};\r\nFN:{name}\r\n{extra}END:VCARD\r\n"


def event(uid, summary):
    return ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\n"
            f"UID:{uid}\r\nDTSTART:20270101T100000Z\r\nDTEND:20270101T110000Z\r\nSUMMARY:{summary}\r\n"
            "END:VEVENT\r\nEND:VCALENDAR\r\n")


def task(uid, summary):
    return f"BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:{uid}\r\nSUMMARY:{summary}\r\nEND:VTODO\r\nEND:VCALENDAR\r\n"


def changes(output):
    """The client's table of what moved: for each store, (new, modified, deleted) locally and remotely."""
    rows = {}
    for line in output.splitlines():
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if len(cells) == 10 and cells[1].isdigit():
            numbers = [int(cell) for cell in cells[1:]]
            rows[cells[0]] = (tuple(numbers[0:3]), tuple(numbers[4:7]))
    return rows


def values(folder, name):
    """The texts of one property over all the items of a client's database."""
    found = []
    for path in folder.iterdir():
        text = re.sub(r"\r?\n[ \t]", "", path.read_text(errors="replace"))
        found += re.findall(rf"^{name}[;:](.*?)\r?$", text, re.M)
    return sorted(found)


CARDDAV_QUERY = ('<C:addressbook-query xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:carddav"><D:prop>'
                 "<C:address-data/></D:prop></C:addressbook-query>")
CALDAV_QUERY = ('<C:calendar-query xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav"><D:prop><C:calendar-data/>'
                '</D:prop><C:filter><C:comp-filter name="VCALENDAR"/></C:filter></C:calendar-query>')


def over_dav(host, collection, query):
    """The texts of a collection's items as a DAV client reads them."""
    answer = host.request("REPORT", collection, query, {"Depth": "1", "Content-Type": "text/xml"})
    assert answer.status == 207, answer.text
    return [node.text or "" for node in ElementTree.fromstring(answer.body).iter()
            if node.tag.endswith("}address-data") or node.tag.endswith("}calendar-data")]


def server_items(host, folder, suffix):
    return sorted((host.mailbox() / folder).glob(f"*{suffix}"))


class Device:
    """One SyncEvolution device with contacts, a calendar and a task list, each a folder of one file per item."""

    def __init__(self, host, folder, *settings):
        self.client = SyncEvolution(host, folder / "device")
        self.cards, self.events, self.tasks = folder / "cards", folder / "events", folder / "tasks"
        self.client.add_store("contacts", "card", self.cards)
        self.client.add_store("calendar", "cal", self.events, *CALENDAR)
        self.client.add_store("tasks", "task", self.tasks, *CALENDAR)
        if settings:
            self.client.run("--configure", "--sync-property", *settings, "t")

    def sync(self, mode="two-way"):
        output = self.client.sync(mode)
        assert "synchronization completed successfully" in output, output
        return changes(output)


@pytest.fixture
def devices(host, tmp_path):
    return [Device(host, tmp_path / name) for name in ("one", "two")]


NOTHING = ((0, 0, 0), (0, 0, 0))


def test_a_slow_sync_moves_every_kind_and_a_repeat_moves_nothing(host, devices):
    one, two = devices
    (one.cards / "1").write_text(card("Anna Smith"))
    (one.events / "1").write_text(event("ev-1", "Planning & <review>"))
    (one.tasks / "1").write_text(task("task-1", "Buy milk"))
    moved = one.sync("slow")
    assert {store: moved[store][1][0] for store in moved} == {"contacts": 1, "calendar": 1, "tasks": 1}
    assert [len(server_items(host, *kind)) for kind in
            [("Contacts", ".VCF"), ("Calendar", ".CAL"), ("Tasks", ".TSK")]] == [1, 1, 1]
    dav = f"/dav/addressbooks/user/{JO}/Contacts/", f"/dav/calendars/user/{JO}/"
    assert ["FN:Anna Smith" in text for text in over_dav(host, dav[0], CARDDAV_QUERY)] == [True]
    assert ["SUMMARY:Planning & <review>" in text for text in over_dav(host, dav[1] + "Calendar/", CALDAV_QUERY)] == [True]
    assert ["SUMMARY:Buy milk" in text for text in over_dav(host, dav[1] + "Tasks/", CALDAV_QUERY)] == [True]

    # Another device gets them all in its own slow sync.
    received = two.sync("slow")
    assert {store: received[store][0][0] for store in received} == {"contacts": 1, "calendar": 1, "tasks": 1}
    assert values(two.cards, "FN") == ["Anna Smith"]
    assert values(two.events, "SUMMARY") == ["Planning & <review>"]
    assert values(two.tasks, "SUMMARY") == ["Buy milk"]

    for device in (one, two, one):
        assert device.sync() == {"contacts": NOTHING, "calendar": NOTHING, "tasks": NOTHING}
    host.restart()
    for device in (two, one):
        assert device.sync() == {"contacts": NOTHING, "calendar": NOTHING, "tasks": NOTHING}

    # What a DAV client deletes is deleted on the devices.
    book = f"/dav/addressbooks/user/{JO}/Contacts/"
    answer = host.request("REPORT", book, CARDDAV_QUERY, {"Depth": "1", "Content-Type": "text/xml"})
    (href,) = [node.text for node in ElementTree.fromstring(answer.body).iter() if node.tag == "{DAV:}href"]
    assert host.request("DELETE", href).status in (200, 204)
    assert one.sync()["contacts"] == ((0, 0, 1), (0, 0, 0))
    assert not list(one.cards.iterdir())


def test_a_slow_sync_in_wbxml_carries_markup_and_non_ascii_text(host, tmp_path):
    one, two = (Device(host, tmp_path / name, "enableWBXML=1") for name in ("one", "two"))
    text = "Tom & Jerry <both> ]]> Zoë"
    (one.cards / "1").write_text(card(f"Zoë {text}", note=text))
    (one.events / "1").write_text(event("ev-1", text))
    (one.tasks / "1").write_text(task("task-1", text))
    moved = one.sync("slow")
    assert {store: moved[store][1][0] for store in moved} == {"contacts": 1, "calendar": 1, "tasks": 1}
    dav = f"/dav/addressbooks/user/{JO}/Contacts/", f"/dav/calendars/user/{JO}/"
    assert [f"NOTE:{text}" in card_text for card_text in over_dav(host, dav[0], CARDDAV_QUERY)] == [True]
    assert [f"SUMMARY:{text}" in item for item in over_dav(host, dav[1] + "Calendar/", CALDAV_QUERY)] == [True]
    assert [f"SUMMARY:{text}" in item for item in over_dav(host, dav[1] + "Tasks/", CALDAV_QUERY)] == [True]

    received = two.sync("slow")
    assert {store: received[store][0][0] for store in received} == {"contacts": 1, "calendar": 1, "tasks": 1}
    assert values(two.cards, "NOTE") == [text] and values(two.cards, "FN") == [f"Zoë {text}"]
    assert values(two.events, "SUMMARY") == [text] and values(two.tasks, "SUMMARY") == [text]
    for device in (one, two):
        assert device.sync() == {"contacts": NOTHING, "calendar": NOTHING, "tasks": NOTHING}


def test_two_devices_with_the_same_item_ids_converge(devices):
    one, two = devices
    for device, name in [(one, "Anna"), (two, "Bert")]:
        (device.cards / "1").write_text(card(name))
        (device.events / "1").write_text(event(f"ev-{name}", f"Lunch with {name}"))
        device.sync("slow")
    one.sync()
    for device in devices:
        assert values(device.cards, "FN") == ["Anna", "Bert"]
        assert values(device.events, "SUMMARY") == ["Lunch with Anna", "Lunch with Bert"]

    # Each edits or deletes the item that it calls "1", and the other follows.
    (one.cards / "1").write_text(card("Anna", note="edited"))
    (two.cards / "1").unlink()
    (two.events / "1").write_text(event("ev-Bert", "Dinner with Bert"))
    for device in (one, two, one):
        device.sync()
    for device in devices:
        assert values(device.cards, "FN") == ["Anna"] and values(device.cards, "NOTE") == ["edited"]
        assert values(device.events, "SUMMARY") == ["Dinner with Bert", "Lunch with Anna"]
    for device in devices:
        assert device.sync()["contacts"] == NOTHING


def test_small_messages_carry_many_items_and_a_large_one_in_chunks(host, tmp_path):
    one, two = (Device(host, tmp_path / name, "maxMsgSize=10000") for name in ("one", "two"))
    for number in range(30):
        (one.cards / str(number)).write_text(card(f"Person {number:02}", note="x" * 900))
    large = "".join(f"line {number} with some text é\\n" for number in range(1500))
    assert len(large) > 40000
    (one.cards / "large").write_text(card("Large Card", note=large))
    one.sync("slow")
    assert len(server_items(host, "Contacts", ".VCF")) == 31

    assert two.sync("slow")["contacts"][0][0] == 31
    assert values(two.cards, "FN") == values(one.cards, "FN")
    assert values(two.cards, "NOTE") == values(one.cards, "NOTE")
    assert two.sync()["contacts"] == NOTHING


@pytest.mark.parametrize("mode", ["refresh-from-local", "refresh-from-remote"])
def test_a_refresh_of_a_synced_device_loses_nothing(host, devices, mode):
    one, two = devices
    (one.cards / "1").write_text(card("Anna"))
    (one.tasks / "1").write_text(task("task-1", "Buy milk"))
    one.sync("slow")
    (two.cards / "1").write_text(card("Bert"))
    two.sync("slow")
    one.sync()

    one.sync(mode)
    assert values(one.cards, "FN") == ["Anna", "Bert"]
    assert values(one.tasks, "SUMMARY") == ["Buy milk"]
    assert len(server_items(host, "Contacts", ".VCF")) == 2 and len(server_items(host, "Tasks", ".TSK")) == 1
    assert one.sync() == {"contacts": NOTHING, "calendar": NOTHING, "tasks": NOTHING}
    two.sync()
    assert values(two.cards, "FN") == ["Anna", "Bert"]
