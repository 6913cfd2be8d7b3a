"""FolderSync, FolderCreate, FolderUpdate, FolderDelete and GetHierarchy."""
import re
import shutil

from activesync import Device, decode
from host import JO
from shares import AL, SHARED_CALENDAR, share_calendar


def added(answer):
    return [folder.findtext("DisplayName") for folder in answer.findall("Changes/Add")]


def deleted(answer):
    return [id.text for id in answer.findall("Changes/Delete/ServerId")]


def status(device, command, **fields):
    return device.folder_command(command, **fields).findtext("Status")


def make_outside(directory):
    """As another service makes a folder."""
    directory.mkdir()
    (directory.parent / "_FOLDER.DTY").touch()


def synced(host, *arguments, **options):
    device = Device(host, *arguments, **options)
    device.folder_sync()
    return device


def test_the_tree_is_listed_once_and_then_only_its_changes(host):
    for name in ("Projects", "Projects/Caf&AOk-"):
        make_outside(host.mailbox() / name)

    for version in ("14.0", "12.1", "2.5"):
        device = synced(host, "D" + version.replace(".", ""), version)
        projects, cafe = device.folder_id("Projects"), device.folder_id("Café")
        assert re.fullmatch(r"\{[0-9A-F]{32}\}", projects)
        listed = {id: (folder.findtext("ParentId"), folder.findtext("Type")) for id, folder in device.folders.items()}
        expected = {"Inbox": ("0", "2"), "Calendar": ("0", "8"), "Junk E-Mail": ("0", "12"), cafe: (projects, "12")}
        assert expected.items() <= listed.items()

    key = device.folder_key
    host.restart()
    assert device.folder_sync().findtext("Changes/Count") == "0" and device.folder_key == key

    make_outside(host.mailbox() / "Projects/Deep")
    shutil.rmtree(host.mailbox() / "Projects/Caf&AOk-")
    answer = device.folder_sync()
    assert (answer.findtext("Changes/Count"), added(answer), deleted(answer)) == ("2", ["Deep"], [cafe])

    device.folder_key = key  # that answer was lost
    assert [(child.tag, child.text) for child in device.folder_command("FolderSync")] == [("Status", "9")]
    device.folder_key = "0"
    device.folder_sync()
    assert device.folder_id("Projects") == projects and device.folder_id("Deep")


def test_one_device_sees_what_another_does_to_the_tree(host):
    d1, d2 = synced(host, "D1"), synced(host, "D2")
    travel = d1.create_folder("Travel")
    assert d1.create_folder("TRAVEL") == travel
    trip = d1.create_folder("Zürich_1", travel)
    assert d1.folder_sync().findtext("Changes/Count") == "0"
    assert added(d2.folder_sync()) == ["Travel", "Zürich_1"] and d2.folders[trip].findtext("ParentId") == travel

    assert status(d1, "FolderUpdate", ServerId=travel, ParentId="Inbox", DisplayName="Trips") == "1"
    assert d1.folder_sync().findtext("Changes/Count") == "0"
    answer = d2.folder_sync()
    assert added(answer) == ["Trips", "Zürich_1"] and deleted(answer) == [travel, trip]

    # The renamed folder has taken its id along.
    second_travel = d1.create_folder("Travel")
    assert second_travel != travel
    assert status(d1, "FolderUpdate", ServerId=second_travel, ParentId="Inbox", DisplayName="trips") == "11"
    assert status(d1, "FolderUpdate", ServerId=travel, ParentId=trip, DisplayName="Inside itself") == "11"

    # A command of its own does not hide from a device what others have done meanwhile.
    assert status(d2, "FolderDelete", ServerId=d2.folder_id("Trips")) == "1"
    assert added(d2.folder_sync()) == ["Travel"]
    assert deleted(d1.folder_sync()) == [travel, trip]
    assert not [entry for entry in (host.mailbox() / "Inbox").iterdir() if entry.is_dir()]


def test_no_id_or_name_leads_outside_the_users_own_folders(start_host):
    host = start_host(mailboxes=(JO, AL), settings={"ActiveSync Report Shares": 1})
    share_calendar(host, "F")
    host.deliver("Subject: private\r\n\r\nx", AL)
    (host.mailbox().parents[1] / "PUBROOT/News").mkdir(parents=True)
    device = synced(host)
    own = device.create_folder("Own")

    def store():
        return {path for path in (host.data / "Postoffices").rglob("*") if not path.name.startswith("_")}

    before = store()
    outside = ["..", "../al", "..\\al\\Inbox", "Inbox/../../al", ".", "Public", "/Public/News", "$FILEROOT", "$VCFROOT",
               SHARED_CALENDAR, "SF:example.test/al/Inbox", "SF:example.test/jo/../al", "{" + "0" * 32 + "}"]
    for id in outside + ["0", "", "/", "Inbox", "\\inbox\\", "Deleted Items"]:
        assert status(device, "FolderDelete", ServerId=id) == "11", id
        assert status(device, "FolderUpdate", ServerId=id, ParentId=own, DisplayName="Loot") == "11", id
    for id in outside:
        assert status(device, "FolderCreate", ParentId=id, DisplayName="Planted") == "10", id
        assert status(device, "FolderUpdate", ServerId=own, ParentId=id, DisplayName="Planted") == "11", id
    for name in ["", ".", "..", "Public", "SF:x", "a\tb", "x" * 2000]:
        assert status(device, "FolderCreate", ParentId="0", DisplayName=name) == "10", name
        assert status(device, "FolderUpdate", ServerId=own, ParentId="0", DisplayName=name) == "11", name
    assert store() == before

    for name in ["../al", "..\\al", "_CHANGE.DTY"]:
        assert device.create_folder(name, own)
    assert {path.parent for path in store() - before} == {host.mailbox() / "Own"}


def test_a_shared_calendar_is_listed_while_the_user_has_full_rights(start_host):
    host = start_host(mailboxes=(JO, AL), settings={"ActiveSync Report Shares": 1})
    device = synced(host)
    key = device.folder_key
    share_calendar(host, "F")
    [share] = device.folder_sync().findall("Changes/Add")
    assert [share.findtext(tag) for tag in ("ParentId", "DisplayName", "Type")] == ["0", "al-Calendar", "13"]
    assert device.folder_key != key
    share_calendar(host, "R")
    assert deleted(device.folder_sync()) == [share.findtext("ServerId")]


def test_old_clients_get_the_hierarchy_and_a_device_to_be_wiped_nothing(host):
    old = Device(host, version="2.5")
    folders = decode(old.send("GetHierarchy").body).findall("Folder")
    assert ["Inbox", "0", "Inbox", "2"] in [[field.text for field in folder] for folder in folders]

    (old.state / "State.xml").write_text("<State><RemoteWipe>Pending</RemoteWipe></State>")
    assert old.send("GetHierarchy").status == old.send("FolderSync").status == 449
    assert status(Device(host), "FolderSync") == "140"
