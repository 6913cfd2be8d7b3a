"""On a full disk every write is answered with an error, never with success, and what was stored before is intact."""
import contextlib
import subprocess

import pytest

from activesync import Collection, Device, sync, sync_until_done
from host import INDEX_FORMS, JO, Host
from test_sudden_death import FOLDERS, listing

MAIL = "From: al@example.test\r\nTo: jo@example.test\r\nSubject: {subject}\r\n\r\n{subject}\r\n"
CONTACT = "<Contacts:FileAs>{name}</Contacts:FileAs><Contacts:FirstName>{name}</Contacts:FirstName>"


@contextlib.contextmanager
def small_disk(folder):
    """A tmpfs of a few megabytes at `folder`; the test is skipped where this system may not mount one."""
    folder.mkdir()
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=8m", "tmpfs", folder], capture_output=True).returncode:
        pytest.skip("mounting a tmpfs needs root")
    try:
        yield folder
    finally:
        subprocess.run(["umount", "--lazy", folder], check=True)


def fill(folder):
    """Writes a file until the disk is full; gives it, to be removed."""
    filler = folder / "filler"
    with contextlib.suppress(OSError), filler.open("wb") as file:
        while True:
            file.write(b"\0" * 65536)
            file.flush()
    return filler


def stored(host):
    """The item files of the folders that the test writes to."""
    return {folder: sorted(file.name for file in (host.mailbox() / folder).iterdir() if not file.name.startswith("_"))
            for folder in ("Inbox", "Contacts")}


@pytest.mark.parametrize("form", INDEX_FORMS)
def test_on_a_full_disk_writes_fail_and_old_data_stays(tmp_path, form):
    with (small_disk(tmp_path / "data") as data,
          Host(tmp_path, settings=INDEX_FORMS[form], service={"File Root Enabled": 1}) as host):
        assert host.request("PUT", "/MyFiles/kept.txt", "kept\n").status == 201
        host.deliver(MAIL.format(subject="Old"))
        device = Device(host)
        device.folder_sync()
        contacts = Collection("Contacts")
        sync_until_done(device, contacts)
        add = "<Add><ClientId>{id}</ClientId><ApplicationData>" + CONTACT + "</ApplicationData></Add>"
        sync(device, contacts, commands={contacts: add.format(id="c-1", name="Old")})
        assert contacts.statuses == [("Add", "1")]
        before = stored(host)

        filler = fill(data)
        assert host.request("PUT", "/MyFiles/kept.txt", "changed\n" * 4000).status >= 500
        assert host.request("PUT", "/MyFiles/new.txt", "new\n" * 4000).status >= 500
        assert host.admin("deliver", JO, input=MAIL.format(subject="New" * 3000).encode(), check=False).returncode != 0
        key = contacts.key
        with contextlib.suppress(AssertionError):
            sync(device, contacts, commands={contacts: add.format(id="c-2", name="New" * 3000)})
        assert ("Add", "1") not in contacts.statuses[1:]
        assert host.request("GET", "/MyFiles/kept.txt").text == "kept\n"
        assert host.request("GET", "/MyFiles/new.txt").status == 404
        assert stored(host) == before

        # A move needs no room: it is done whole, or not at all.
        [message] = before["Inbox"]
        trash = {"Destination": f"http://127.0.0.1:{host.port}{FOLDERS}Deleted%20Items/"}
        moved = host.request("MOVE", f"{FOLDERS}Inbox/{message}", headers=trash).status
        where = "Deleted Items" if moved == 201 else "Inbox"
        assert moved == 201 or moved >= 500
        assert listing(host, where) == {message} and not listing(host, ({"Inbox", "Deleted Items"} - {where}).pop())

        filler.unlink()
        contacts.key = key
        assert host.request("PUT", "/MyFiles/new.txt", "new\n").status == 201
        sync(device, contacts, commands={contacts: add.format(id="c-3", name="Later")})
        assert contacts.statuses[-1] == ("Add", "1")


@pytest.mark.parametrize("failing", ["device state", "contacts"])
def test_an_answer_that_could_not_be_stored_leaves_the_device_a_key_that_holds(tmp_path, failing):
    """A device may keep the key of a failed answer, or the one that it sent: both must hold for its next Sync, also
    when another device changed the folder in between."""
    add = "<Add><ClientId>{id}</ClientId><ApplicationData>" + CONTACT + "</ApplicationData></Add>"
    rules = {"device state": [(operation, "disk-full", "Config/ActiveSync/example.test/jo/D1") for operation in
                              ("write", "flush")],
             "contacts": [(operation, "disk-full", "Contacts") for operation in ("write", "flush")]}
    with Host(tmp_path, faults=True) as host:
        device, other = Device(host), Device(host, device_id="D2")
        contacts, others = Collection("Contacts"), Collection("Contacts")
        for phone, collection in ((device, contacts), (other, others)):
            phone.folder_sync()
            sync_until_done(phone, collection)
        sync(other, others, commands={others: add.format(id="o-1", name="Other")})
        sent = contacts.key
        with host.failing(*rules[failing]):
            answer = sync(device, contacts, commands={contacts: add.format(id="c-1", name="Failed")})
        assert answer.findtext("Collections/Collection/Status") == "5" or ("Add", "5") in contacts.statuses
        for key in dict.fromkeys((contacts.key, sent)):
            contacts.key = key
            answer = sync(device, contacts, commands={contacts: add.format(id=f"c-{key}", name="Later")})
            assert answer.findtext("Collections/Collection/Status") == "1", (key, sent)
