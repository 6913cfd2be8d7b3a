"""The desktop ActiveSync add-on, its own code, against the host: what it writes, a second device reads back."""
import re
import xml.etree.ElementTree as ElementTree

import pytest

import eas4tbsync
from host import JO
from test_activesync_search import add_entry

VERSIONS = ["2.5", "12.1", "14.0"]

# What the user makes on the first device, as the add-on's calendar and address book hold it.
SERIES = {"kind": "event", "id": "local-series", "title": "Weekly review & plan", "start": "20270104T090000Z",
          "end": "20270104T100000Z", "description": "Bring the figures, café first", "location": "Room 1",
          "alarm": 15, "recurrence": {"type": "WEEKLY", "interval": 1, "count": 10, "byday": [2]},
          "exdates": ["20270111T090000Z"]}
DAY_OUT = {"kind": "event", "id": "local-day", "title": "Day out", "allDay": True, "start": "20270201",
           "end": "20270202", "description": "Coach at eight", "alarm": 60,
           "organizer": {"email": JO, "name": "Jo"}, "attendees": [{"email": "al@example.test", "name": "Al Other"}]}
PHOTO = "data:image/jpeg;base64,/9j/4AAQSkZJRgABAQEASABIAAD/2wBDAP//////////////////////////////////////////2Q=="
CONTACT = {"kind": "contact", "id": "local-ann", "vcard": [
    ["fn", {}, "Ann Example"], ["n", {}, ["Example", "Ann", "", "", ""]], ["email", {}, "ann@example.test"],
    ["tel", {"type": "cell"}, "+49 170 1234567"], ["note", {}, "Met at the fair"], ["photo", {}, PHOTO]]}
TASK = {"kind": "task", "id": "local-task", "title": "File taxes", "entry": "20270401T090000Z",
        "due": "20270415T170000Z", "priority": "1", "description": "Forms A and B"}

EVENT_FIELDS = ("title", "start", "end", "alarms", "attendees", "organizer", "recurrence", "exdates")


def event_view(item, version=None):
    """What the user sees of an event. 2.5 has no attendee type, which the add-on then reads as a resource's."""
    view = {name: item[name] for name in EVENT_FIELDS}
    view |= {name: item["properties"].get(name) for name in ("DESCRIPTION", "LOCATION")}
    if version == "2.5" and "attendees" in view:
        view["attendees"] = [{key: value for key, value in attendee.items() if key != "role"}
                             for attendee in view["attendees"]]
    return view


def task_view(item):
    return {"title": item["title"], "completed": item["completed"],
            **{name: item["properties"].get(name) for name in ("DESCRIPTION", "PRIORITY")}}


def by_title(items):
    return {item.get("title") or item["vcard"]["fn"][0]: item for item in items.values()}


@pytest.fixture(scope="session")
def addon(tmp_path_factory):
    return eas4tbsync.unpack(tmp_path_factory.mktemp("eas4tbsync"))


@pytest.fixture
def device(addon, host):
    """Makes a device of the add-on whose account is set up; each ends with the test, having logged no fault."""
    made = []

    def make(version, number=1):
        client = eas4tbsync.Eas4TbSync(addon, host, version, device_id=f"TbSync{number:04}")
        made.append(client)
        client.sync_account()
        return client

    yield make
    for client in made:
        client.close()


@pytest.mark.parametrize("version", VERSIONS)
def test_events_that_one_device_adds_changes_and_deletes_reach_another_as_they_were(device, version):
    first = device(version)
    assert first.sync("Calendar") == {}
    first.add("Calendar", SERIES)
    first.add("Calendar", DAY_OUT)
    mine = by_title(first.sync("Calendar"))
    assert set(mine) == {SERIES["title"], DAY_OUT["title"]}
    # Nothing new is no fault either.
    assert by_title(first.sync("Calendar")) == mine

    second = device(version, 2)
    theirs = by_title(second.sync("Calendar"))
    assert {title: event_view(item, version) for title, item in theirs.items()} == {
        title: event_view(item, version) for title, item in mine.items()}
    assert theirs[DAY_OUT["title"]]["start"] == "20270201"

    series, day_out = mine[SERIES["title"]]["id"], mine[DAY_OUT["title"]]["id"]
    first.modify("Calendar", series, title="Weekly review, moved", alarm=30,
                 exdates=["20270111T090000Z", "20270118T090000Z"], recurrence=SERIES["recurrence"])
    first.modify("Calendar", day_out, attendees=[{"email": "bo@example.test", "name": "Bo Other"}])
    mine = by_title(first.sync("Calendar"))
    theirs = by_title(second.sync("Calendar"))
    assert {title: event_view(item, version) for title, item in theirs.items()} == {
        title: event_view(item, version) for title, item in mine.items()}
    assert theirs["Weekly review, moved"]["exdates"] == ["20270111T090000Z", "20270118T090000Z"]

    # A Delete that was taken is not answered, so the device does not send it again.
    first.remove("Calendar", series)
    assert set(by_title(first.sync("Calendar"))) == {DAY_OUT["title"]}
    assert set(by_title(second.sync("Calendar"))) == {DAY_OUT["title"]}
    first.remove("Calendar", day_out)
    assert first.sync("Calendar") == {} and second.sync("Calendar") == {}


@pytest.mark.parametrize("version", VERSIONS)
def test_a_contact_with_a_note_and_a_photo_reaches_another_device_whole(device, version):
    first = device(version)
    assert first.sync("Contacts") == {}
    first.add("Contacts", CONTACT)
    [mine] = first.sync("Contacts").values()
    second = device(version, 2)
    [theirs] = second.sync("Contacts").values()
    assert theirs["vcard"] == mine["vcard"]
    assert theirs["vcard"]["note"] == ["Met at the fair"] and theirs["vcard"]["photo"] == [PHOTO]

    first.modify("Contacts", mine["id"], vcard=[["note", {}, "Met at the fair, twice"]])
    first.sync("Contacts")
    [theirs] = second.sync("Contacts").values()
    assert theirs["vcard"]["note"] == ["Met at the fair, twice"]
    first.remove("Contacts", mine["id"])
    assert first.sync("Contacts") == {} and second.sync("Contacts") == {}


# The add-on sends a whole contact in each Change: what it leaves out, the user removed.
@pytest.mark.parametrize("version", VERSIONS)
def test_a_field_that_the_user_clears_stays_cleared_on_another_device(device, version):
    first = device(version)
    first.sync("Contacts")
    first.add("Contacts", CONTACT)
    [mine] = first.sync("Contacts").values()
    second = device(version, 2)
    [theirs] = second.sync("Contacts").values()
    assert theirs["vcard"]["tel;cell"] == ["+49 170 1234567"]

    first.modify("Contacts", mine["id"], vcard=[["tel", {}, None]])
    first.sync("Contacts")
    [theirs] = second.sync("Contacts").values()
    assert not [name for name in theirs["vcard"] if name.startswith("tel")]
    assert theirs["vcard"]["email"] == ["ann@example.test"] and theirs["vcard"]["note"] == ["Met at the fair"]


@pytest.mark.parametrize("version", VERSIONS)
def test_a_task_with_its_importance_and_completion_reaches_another_device(device, version):
    first = device(version)
    assert first.sync("Tasks") == {}
    first.add("Tasks", TASK)
    [mine] = first.sync("Tasks").values()
    second = device(version, 2)
    [theirs] = second.sync("Tasks").values()
    assert task_view(theirs) == task_view(mine) == {
        "title": "File taxes", "completed": False, "DESCRIPTION": "Forms A and B", "PRIORITY": "1"}

    first.modify("Tasks", mine["id"], completed=True, completedDate="20270410T120000Z")
    first.sync("Tasks")
    [theirs] = second.sync("Tasks").values()
    assert theirs["completed"] is True
    first.remove("Tasks", mine["id"])
    assert first.sync("Tasks") == {} and second.sync("Tasks") == {}


@pytest.mark.parametrize("version", VERSIONS)
def test_a_task_keeps_its_dates_on_another_device(device, version):
    first = device(version)
    first.sync("Tasks")
    first.add("Tasks", TASK)
    first.sync("Tasks")
    [theirs] = device(version, 2).sync("Tasks").values()
    assert (theirs["entry"], theirs["due"]) == (TASK["entry"], TASK["due"])


def dav_items(host, folder):
    """The hrefs of a DAV collection's items."""
    answer = host.request("PROPFIND", folder, "<propfind xmlns='DAV:'><prop><getetag/></prop></propfind>",
                          {"Depth": "1", "Content-Type": "application/xml"})
    hrefs = [element.text for element in ElementTree.fromstring(answer.body).iter("{DAV:}href")]
    return [href for href in hrefs if href.rstrip("/") != folder.rstrip("/")]


@pytest.mark.parametrize("version", VERSIONS)
def test_a_change_made_over_caldav_wakes_the_devices_ping(device, host, version):
    client = device(version)
    client.sync("Calendar")
    client.add("Calendar", SERIES)
    client.sync("Calendar")

    folder = client.folders["Calendar"]
    client.send("Ping", [["Ping:Ping", [["HeartbeatInterval", "120"],
                                        ["Folders", [["Folder", [["Id", folder], ["Class", "Calendar"]]]]]]]],
                wait=True)
    [href] = dav_items(host, f"/dav/calendars/user/{JO}/Calendar/")
    text = host.request("GET", href).text
    changed = re.sub(r"SUMMARY:[^\r\n]*", "SUMMARY:Changed in the web calendar", text)
    assert host.request("PUT", href, changed, {"Content-Type": "text/calendar"}).status in (200, 204)
    answer = client.finish()["data"]["Ping"]
    assert answer["Status"] == "2" and answer["Folders"]["Folder"] == folder

    [item] = client.sync("Calendar").values()
    assert item["title"] == "Changed in the web calendar"


def collection(version, key, folder, *fields):
    own = [["Class", "Email"]] if version == "2.5" else []
    return [["Sync", [["Collections", [["Collection", [*own, ["SyncKey", key], ["CollectionId", folder], *fields]]]]]]]


def commands(answer):
    found = answer["Sync"]["Collections"]["Collection"]
    return found, found.get("Commands", {})


@pytest.mark.parametrize("version", VERSIONS)
def test_the_inbox_syncs_and_its_mail_moves_and_is_deleted_with_the_add_ons_encoder(device, host, version):
    for subject in ("First", "Second"):
        host.deliver(f"From: al@example.test\r\nTo: {JO}\r\nSubject: {subject}\r\n\r\nText of {subject}.\r\n")
    client = device(version)
    found, _ = commands(client.send("Sync", collection(version, "0", "Inbox")))
    found, changes = commands(client.send("Sync", collection(version, found["SyncKey"], "Inbox",
                                                             ["DeletesAsMoves", "1"], ["GetChanges", None])))
    added = {add["ApplicationData"]["Subject"]: add["ServerId"] for add in changes["Add"]}
    assert set(added) == {"First", "Second"}

    moved = client.send("MoveItems", [["Move:MoveItems", [["Move", [
        ["SrcMsgId", added["First"]], ["SrcFldId", "Inbox"], ["DstFldId", "Deleted Items"]]]]]])
    assert moved["MoveItems"]["Response"]["Status"] == "3"

    key = found["SyncKey"]
    deleted, _ = commands(client.send("Sync", collection(
        version, key, "Inbox", ["DeletesAsMoves", "0"], ["Commands", [["Delete", [["ServerId", added["Second"]]]]]])))
    assert deleted["Status"] == "1" and "Responses" not in deleted
    assert not [file for file in (host.mailbox() / "Inbox").iterdir() if not file.name.startswith("_")]
    assert len([file for file in (host.mailbox() / "Deleted Items").iterdir() if file.suffix == ".MAI"]) == 1


@pytest.mark.parametrize("version", VERSIONS)
def test_a_policy_that_requires_provisioning_is_taken_and_syncing_goes_on(start_host, addon, version):
    host = start_host(settings={"Require ActiveSync Policy": 1})
    client = eas4tbsync.Eas4TbSync(addon, host, version)
    answer = client.sync_account()
    assert answer["account"]["provision"] is True and answer["account"]["policykey"] not in ("", "0")
    client.add("Calendar", SERIES)
    assert [item["title"] for item in client.sync("Calendar").values()] == [SERIES["title"]]
    client.close()


def test_the_account_is_set_up_with_each_version_once_and_the_user_named_in_14_0s_form(device):
    client = device("14.0")
    versions = client.call("syncAccount")["account"]["allowedEasVersions"].split(",")
    assert versions == sorted(set(versions), key=versions.index)
    settings = client.send("Settings", [["Settings:Settings", [["UserInformation", [["Get", None]]]]]])
    information = settings["Settings"]["UserInformation"]
    # The add-on names the address "SMTPAddress".
    assert information["Status"] == "1" and list(information["Get"]) == ["EmailAddresses"]
    assert list(information["Get"]["EmailAddresses"].values()) == [JO]


@pytest.mark.parametrize("version", ["12.1", "14.0"])
def test_the_directory_is_searched_for_words_phrases_and_addresses(device, host, version):
    add_entry(host, "example.test", PR_DISPLAY_NAME="Ann Example", PR_EMAIL_ADDRESS="ann@example.test")
    add_entry(host, "example.test", PR_DISPLAY_NAME="Bo Other", PR_EMAIL_ADDRESS="bo@example.test")
    client = device(version)

    def search(query):
        answer = client.send("Search", [["Search:Search", [["Store", [
            ["Name", "GAL"], ["Query", query], ["Options", [["Range", "0-99"]]]]]]]])
        return answer["Search"]["Response"]["Store"]

    for query in ("ann", "Ann Example", "ann@example.test"):
        store = search(query)
        assert store["Result"]["Properties"]["EmailAddress"] == "ann@example.test", query
        assert (store["Total"], store["Range"]) == ("1", "0-0")
    # Nothing found names no range.
    empty = search("nobody at all")
    assert (empty["Status"], empty["Total"]) == ("1", "0") and "Result" not in empty and "Range" not in empty
