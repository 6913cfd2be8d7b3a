"""Search of the address list and of the mailbox."""
import uuid

import pytest

from activesync import Device
from host import JO


def add_entry(host, postoffice, **properties):
    entry = uuid.uuid4().hex.upper() + ".VCF"
    host.sql("INSERT INTO directory_entries (id, postoffice) VALUES (?, ?)", entry, postoffice)
    for name, value in properties.items():
        host.sql("INSERT INTO directory_properties (entry, name, value) VALUES (?, ?, ?)", entry, name, value)


def search(device, store, query, options=""):
    answer = device.command("Search", f"<Store><Name>{store}</Name><Query>{query}</Query>{options}</Store>")
    assert answer.findtext("Status") == "1"
    return answer.find("Response/Store")


def test_the_address_list_is_searched_in_the_users_postoffice(host):
    add_entry(host, "example.test", PR_DISPLAY_NAME="Jane Smith", PR_EMAIL_ADDRESS="jane@example.test", PR_TITLE="Boss")
    add_entry(host, "example.test", PR_DISPLAY_NAME="Bob", PR_NICKNAME="SMITTY", PR_CELLULAR_TELEPHONE_NUMBER="+41 79")
    add_entry(host, "example.test", PR_DISPLAY_NAME="Carl Jones", PR_COMPANY_NAME="Blacksmiths Ltd")
    add_entry(host, "example.test", PR_DISPLAY_NAME="Dora", PR_TITLE="Smith")  # the title is not searched
    add_entry(host, "elsewhere.test", PR_DISPLAY_NAME="Ann Smith")

    store = search(Device(host), "GAL", "smi")
    assert store.findtext("Status") == "1"
    names = [result.findtext("Properties/DisplayName") for result in store.findall("Result")]
    assert sorted(names) == ["Bob", "Carl Jones", "Jane Smith"] and len(set(names)) == 3
    assert (store.findtext("Total"), store.findtext("Range")) == ("3", "0-2")
    jane = next(result for result in store.findall("Result") if result.findtext("Properties/DisplayName") == "Jane Smith")
    assert [(field.tag, field.get("page"), field.text) for field in jane.find("Properties")] == [
        ("DisplayName", "Gal", "Jane Smith"), ("Title", "Gal", "Boss"), ("EmailAddress", "Gal", "jane@example.test")]

    # Range comes before Total, and an answer without results names no range.
    assert [child.tag for child in store if child.tag != "Result"] == ["Status", "Range", "Total"]
    empty = search(Device(host), "GAL", "nobody")
    assert [child.tag for child in empty] == ["Status", "Result", "Total"] and len(empty.find("Result")) == 0
    assert empty.findtext("Total") == "0"


def deliver_outside(host, folder, subject, body="x"):
    """As the server's delivery puts a message into a folder other than the Inbox."""
    directory = host.mailbox() / folder
    directory.mkdir(exist_ok=True)
    before = set((host.mailbox() / "Inbox").glob("*.MAI"))
    host.deliver(f"Subject: {subject}\r\n\r\n{body}")
    [new] = set((host.mailbox() / "Inbox").glob("*.MAI")) - before
    new.rename(directory / new.name)
    (directory / "_CHANGE.DTY").touch()
    (host.mailbox() / "Inbox/_CHANGE.DTY").touch()
    (host.mailbox() / "_FOLDER.DTY").touch()
    return new.name


def test_the_mailbox_is_searched_by_subject_and_text(host):
    host.deliver("Subject: Quarterly REPORT\r\n\r\nnumbers")
    host.deliver("Subject: Lunch\r\n\r\nsee the report attached")
    host.deliver("Subject: Lunch again\r\n\r\nnothing here")
    archived = deliver_outside(host, "Archive", "Old report")
    device = Device(host)
    device.folder_sync()

    everywhere = search(device, "Mailbox", "<And><AirSync:Class>Email</AirSync:Class><FreeText>report</FreeText></And>")
    results = everywhere.findall("Result")
    assert everywhere.findtext("Total") == "3" and everywhere.findtext("Range") == "0-2"
    assert {result.findtext("Class") for result in results} == {"Email"}
    assert sorted(result.findtext("Properties/Subject") for result in results) == ["Lunch", "Old report", "Quarterly REPORT"]
    long_ids = {result.findtext("LongId") for result in results}
    assert f"{device.folder_id('Archive')}|{archived}" in long_ids
    assert {long_id.split("|")[0] for long_id in long_ids} == {"Inbox", device.folder_id("Archive")}

    inbox = search(device, "Mailbox", "<And><AirSync:CollectionId>Inbox</AirSync:CollectionId><FreeText>report</FreeText>"
                                      "</And>", "<Options><Range>0-0</Range></Options>")
    assert inbox.findtext("Total") == "1" and inbox.findtext("Result/LongId").startswith("Inbox|")

    for extreme in ("-9223372036854775808-9223372036854775807", "99999999999999999999-0", "x-y", "5-2", "-"):
        found = search(device, "Mailbox", "<And><AirSync:CollectionId>Inbox</AirSync:CollectionId><FreeText>report</FreeText>"
                                          f"</And>", f"<Options><Range>{extreme}</Range></Options>")
        assert found.findtext("Status") == "1", extreme


@pytest.mark.parametrize("store", ["../al", "..\\al\\Inbox", "/Inbox/..", "Public", "$FILEROOT", "SF:example.test/al/Inbox"])
def test_a_store_outside_the_mailbox_finds_nothing(start_host, store):
    from shares import AL

    host = start_host(mailboxes=(JO, AL))
    host.deliver("Subject: secret\r\n\r\nx", AL)
    answer = search(Device(host), store, "secret")
    assert answer.findtext("Status") == "6" and answer.find("Result") is None


def test_a_collection_id_scopes_the_search_to_its_folder(host):
    host.deliver("Subject: needle in the inbox\r\n\r\nx")
    device = Device(host)
    device.folder_sync()
    made = device.create_folder("Made here")
    for folder in ("Deleted Items", "Sent Items", "Junk E-mail", "Made here"):
        deliver_outside(host, folder, f"needle in {folder}")
    device.folder_sync()
    places = {folder: device.folder_id(folder) for folder in ("Deleted Items", "Sent Items", "Junk E-mail")}
    places["Made here"] = made
    for folder, collection_id in places.items():
        store = search(device, "Mailbox", f"<And><AirSync:CollectionId>{collection_id}</AirSync:CollectionId>"
                                          "<FreeText>needle</FreeText></And>")
        [result] = store.findall("Result")
        assert result.findtext("Properties/Subject") == f"needle in {folder}", folder
        assert result.findtext("CollectionId") == collection_id and result.findtext("LongId").startswith(collection_id)

    # A device that never ran a folder sync gets the ids that one would give it.
    fresh = Device(host, "NEVER-SYNCED")
    [inbox] = search(fresh, "Mailbox", "<And><AirSync:CollectionId>Inbox</AirSync:CollectionId>"
                                       "<FreeText>needle</FreeText></And>").findall("Result")
    assert inbox.findtext("CollectionId") == "Inbox" and inbox.findtext("Properties/Subject") == "needle in the inbox"
    everywhere = search(fresh, "Mailbox", "<And><FreeText>needle</FreeText></And>").findall("Result")
    assert {result.findtext("CollectionId") for result in everywhere} == {"Inbox", *places.values()}


def test_a_phrase_and_an_address_are_found_as_a_word_is(host):
    host.deliver(f"From: Al Other <al@example.test>\r\nTo: {JO}\r\nSubject: Figures\r\n\r\nSee the\r\nnumbers.\r\n")
    device = Device(host)
    device.folder_sync()
    put_item(host, "Contacts", ".VCF", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Example\r\nN:Example;Ann\r\n"
                                       "EMAIL;TYPE=INTERNET:ann@example.test\r\nEND:VCARD\r\n")
    for query, found in [("the numbers", "Figures"), ("al@example.test", "Figures"), ("Ann Example", "Ann Example"),
                         ("ann@example.test", "Ann Example")]:
        [result] = search(device, "Mailbox", f"<And><FreeText>{query}</FreeText></And>").findall("Result")
        properties = result.find("Properties")
        assert found in (properties.findtext("Subject"), properties.findtext("FileAs")), query


def put_item(host, folder, suffix, text):
    """As another program of the server stores an item, leaving the index to be rebuilt."""
    directory = host.mailbox() / folder
    (directory / f"{uuid.uuid4().hex.upper()}{suffix}").write_text(text)
    (directory / "_index.xml").unlink(missing_ok=True)


def test_each_kind_of_folder_is_searched_by_its_own_fields(host):
    device = Device(host)
    device.folder_sync()
    put_item(host, "Contacts", ".VCF", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Zelda Quest\r\nN:Quest;Zelda\r\nEND:VCARD\r\n")
    put_item(host, "Contacts", ".VCF", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Link\r\nNOTE:quest\r\nEND:VCARD\r\n")
    put_item(host, "Tasks", ".TSK", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:t1\r\nSUMMARY:Quest for milk\r\n"
                                    "END:VTODO\r\nEND:VCALENDAR\r\n")
    host.deliver("Subject: no match\r\n\r\nquest in the text only")

    found = search(device, "Mailbox", "<And><FreeText>QUEST</FreeText></And>").findall("Result")
    classes = sorted((result.findtext("Class"), result.findtext("LongId").split("|")[0]) for result in found)
    assert classes == [("Contact", "Contacts"), ("Email", "Inbox"), ("Task", "Tasks")]
