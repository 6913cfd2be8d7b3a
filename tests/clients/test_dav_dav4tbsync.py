"""The CalDAV/CardDAV add-on of a desktop mail program, run on stand-ins for the mail program (see dav4tbsync.py):
discovery, calendar and address-book sync, create, edit and delete both ways, and a conflict."""
import pytest

from dav4tbsync import Dav4TbSync, unpack
from host import JO

CALENDAR, TASKS, CONTACTS = "Calendar [jo]", "Tasks [jo]", "Contacts [jo]"


def event(uid, summary):
    return ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Mozilla.org/NONSGML Mozilla Calendar V1.1//EN\r\n"
            f"BEGIN:VEVENT\r\nUID:{uid}\r\nDTSTAMP:20270101T000000Z\r\nDTSTART:20270105T100000Z\r\n"
            f"DTEND:20270105T110000Z\r\nSUMMARY:{summary}\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")


def todo(uid, summary):
    return ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Mozilla.org/NONSGML Mozilla Calendar V1.1//EN\r\n"
            f"BEGIN:VTODO\r\nUID:{uid}\r\nDTSTAMP:20270101T000000Z\r\nSUMMARY:{summary}\r\nEND:VTODO\r\nEND:VCALENDAR\r\n")


def card(uid, name):
    return f"BEGIN:VCARD\r\nVERSION:3.0\r\nUID:{uid}\r\nFN:{name}\r\nN:{name};;;;\r\nEND:VCARD\r\n"


# What each folder holds, how its text names the item, and the URL under which another client reaches it.
FOLDERS = [
    (CALENDAR, event, "SUMMARY:", f"/dav/calendars/user/{JO}/Calendar/"),
    (TASKS, todo, "SUMMARY:", f"/dav/calendars/user/{JO}/Tasks/"),
    (CONTACTS, card, "FN:", f"/dav/addressbooks/user/{JO}/Contacts/"),
]


@pytest.fixture
def addon(tmp_path):
    return unpack(tmp_path / "addon")


@pytest.fixture
def dav(start_host):
    return start_host(service={"CALDAV Status": 1, "CardDAV Status": 1})


@pytest.fixture
def account(addon, dav):
    client = Dav4TbSync(addon, dav)
    yield client
    client.close()


@pytest.mark.parametrize("entry", ["/.well-known/caldav", "/", "/dav/"])
def test_the_add_on_finds_the_calendars_task_list_and_address_book(addon, dav, entry):
    client = Dav4TbSync(addon, dav, server=dav.url + entry)
    folders = client.sync_account()
    assert {name: (folder["type"], folder["supportedCalComponent"], folder["acl"]) for name, folder in folders.items()} == {
        CALENDAR: ("caldav", ["VEVENT"], "15"),
        TASKS: ("caldav", ["VTODO"], "15"),
        CONTACTS: ("carddav", [], "15"),
    }
    assert folders[CALENDAR]["href"] == FOLDERS[0][3]
    client.close()


@pytest.mark.parametrize("name, make, label, url", FOLDERS)
def test_items_go_both_ways(dav, account, name, make, label, url):
    account.sync_account()
    assert dav.request("PUT", url + "from-server.ics", make("server-uid", "From the server")).status == 201
    assert account.sync(name).keys() == {"server-uid"}

    # The mail program's own items reach the server, and its edits and deletions follow.
    assert account.add(name, make("client-uid", "From the client"))["status"] == 201
    href = account.sync(name)["client-uid"]["href"]
    assert label + "From the client" in dav.request("GET", href).text
    assert account.modify(name, "client-uid", make("client-uid", "Edited by the client"))["status"] == 204
    assert label + "Edited by the client" in dav.request("GET", href).text
    assert account.remove(name, "client-uid")["status"] == 204
    assert dav.request("GET", href).status == 404

    # And what another client changes on the server reaches the mail program.
    assert dav.request("PUT", url + "from-server.ics", make("server-uid", "Edited on the server")).status == 204
    assert label + "Edited on the server" in account.sync(name)["server-uid"]["text"]
    assert dav.request("DELETE", url + "from-server.ics").status == 204
    assert account.sync(name) == {}


@pytest.mark.parametrize("name, make, label, url", FOLDERS)
def test_a_conflict_keeps_the_servers_version(dav, account, name, make, label, url):
    account.sync_account()
    assert account.sync(name) == {}
    assert account.add(name, make("both-uid", "First"))["status"] == 201
    href = account.sync(name)["both-uid"]["href"]
    assert dav.request("PUT", href, make("both-uid", "Changed elsewhere")).status == 204

    # The edit of an older version is refused; the mail program takes the server's, which stays as it was.
    result = account.modify(name, "both-uid", make("both-uid", "Changed here"))
    assert result["status"] == 412 and label + "Changed elsewhere" in result["conflict"]
    assert label + "Changed elsewhere" in dav.request("GET", href).text
    assert account.remove(name, "both-uid")["status"] == 204
    assert account.sync(name) == {}
