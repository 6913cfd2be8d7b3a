"""Contacts, tasks, notes, text messages and mail bodies, from one device through the store to another."""
from xml.etree import ElementTree

import pytest

from activesync import Collection, Device, sync
from host import JO

BODY = "<AirSyncBase:Body><AirSyncBase:Type>1</AirSyncBase:Type><AirSyncBase:Data>{}</AirSyncBase:Data></AirSyncBase:Body>"


def add(client_id, data, item_class=""):
    item_class = f"<Class>{item_class}</Class>" if item_class else ""
    return f"<Add>{item_class}<ClientId>{client_id}</ClientId><ApplicationData>{data}</ApplicationData></Add>"


def added_by(device, folder, data, item_class="", options=""):
    """Adds one item from a device that starts on the folder; gives the collection."""
    collection = Collection(folder)
    sync(device, collection, options=options)
    sync(device, collection, options=options)
    sync(device, collection, commands={collection: add("c1", data, item_class)}, options=options)
    assert collection.statuses == [("Add", "1")]
    return collection


def only_item(device, folder, options=""):
    collection = Collection(folder)
    sync(device, collection, options=options)
    sync(device, collection, options=options)
    [item] = collection.items.values()
    return item


# The client's codec names the home address fields "HomeCity" and so on: the tokens are the same.
CONTACT = (
    "<Contacts:FirstName>Ann</Contacts:FirstName><Contacts:LastName>Example</Contacts:LastName>"
    "<Contacts:Email1Address>\"Ann\" &lt;ann@example.test&gt;</Contacts:Email1Address>"
    "<Contacts:HomeCity>München</Contacts:HomeCity><Contacts2:NickName>Annie</Contacts2:NickName>"
    "<Contacts:Birthday>1990-05-06T00:00:00.000Z</Contacts:Birthday>" + BODY.format("Met at the fair"))
TASK = (
    "<Tasks:Subject>Pay</Tasks:Subject><Tasks:Importance>2</Tasks:Importance>"
    "<Tasks:DueDate>2024-03-08T00:00:00.000Z</Tasks:DueDate><Tasks:Complete>0</Tasks:Complete>"
    "<Tasks:Sensitivity>0</Tasks:Sensitivity>" + BODY.format("Before Friday"))
NOTE = "<Notes:Subject>Shopping</Notes:Subject><Notes:MessageClass>IPM.StickyNote</Notes:MessageClass>" + BODY.format(
    "Milk &amp; bread")


@pytest.mark.parametrize("folder, data, expected", [
    ("Contacts", CONTACT, {"FirstName": "Ann", "LastName": "Example", "Email1Address": "\"Ann\" <ann@example.test>",
                           "HomeCity": "München", "NickName": "Annie", "Birthday": "1990-05-06T00:00:00.000Z",
                           "Body/Data": "Met at the fair"}),
    ("Tasks", TASK, {"Subject": "Pay", "Importance": "2", "DueDate": "2024-03-08T00:00:00.000Z", "Complete": "0",
                     "Body/Data": "Before Friday"}),
    ("Notes", NOTE, {"Subject": "Shopping", "MessageClass": "IPM.StickyNote", "Body/Data": "Milk & bread"}),
])
@pytest.mark.parametrize("version", ["14.0", "12.1"])
def test_an_item_of_one_device_reaches_another_as_it_was_sent(host, folder, data, expected, version):
    (host.mailbox() / folder).mkdir(exist_ok=True)  # a new mailbox has no notes
    added_by(Device(host, "D1", version=version), folder, data)
    item = only_item(Device(host, "D2", version=version), folder)
    assert {path: item.findtext(path) for path in expected} == expected
    if folder == "Contacts":  # the card has the address alone, as every other client reads it
        assert "\nEMAIL;PREF;INTERNET:ann@example.test\n" in card_of_only_contact(host)


# 2.5 keeps a body in the item's own page: what a 2.5 device sends, it and a later device read back.
@pytest.mark.parametrize("folder, data", [
    ("Contacts", "<Contacts:FileAs>Ann</Contacts:FileAs><Contacts:Body>Met at the fair</Contacts:Body>"),
    ("Tasks", "<Tasks:Subject>Pay</Tasks:Subject><Tasks:Body>Met at the fair</Tasks:Body>"),
    ("Calendar", "<Calendar:Subject>Review</Calendar:Subject><Calendar:StartTime>20300107T090000Z</Calendar:StartTime>"
                 "<Calendar:EndTime>20300107T100000Z</Calendar:EndTime><Calendar:Reminder>15</Calendar:Reminder>"
                 "<Calendar:Body>Met at the fair</Calendar:Body>"),
])
def test_a_2_5_device_keeps_its_body_and_reads_only_its_own_words(host, folder, data):
    added_by(Device(host, "D1", version="2.5"), folder, data, item_class=folder)
    old = only_item(Device(host, "D2", version="2.5"), folder)
    assert [(body.get("page"), body.text) for body in old.findall("Body")] == [(folder, "Met at the fair")]
    assert not [element.tag for element in old.iter() if element.get("page") == "AirSyncBase" or element.tag == "Rtf"]
    later = only_item(Device(host, "D3", version="12.1"), folder)
    assert [body.findtext("Data") for body in later.findall("Body")] == ["Met at the fair"]
    if folder == "Calendar":
        assert old.findtext("Reminder") == later.findtext("Reminder") == "15"


def test_a_text_message_reaches_devices_that_ask_for_them(host):
    sms = "<Class>SMS</Class>"
    data = ("<Email:To>+491701234567</Email:To><Email:From>+491709876543</Email:From>"
            "<Email:DateReceived>2024-03-05T14:07:09.000Z</Email:DateReceived><Email:Read>1</Email:Read>"
            + BODY.format("See you\nat eight"))
    added_by(Device(host, "D1"), "Inbox", data, item_class="SMS", options=sms)
    [file] = (host.mailbox() / "Inbox").glob("*.MAI")
    assert b"Subject: See you at eight\r\n" in file.read_bytes()

    item = only_item(Device(host, "D2"), "Inbox", options=sms)
    assert item.findtext("From") == '"+491709876543" [MOBILE:+491709876543]'
    assert item.findtext("MessageClass") == "IPM.Note.Mobile.SMS"
    assert item.findtext("Read") == "1"
    assert item.findtext("Body/Data") == "See you\r\nat eight"


def test_mail_comes_whole_or_cut_as_the_device_prefers(host):
    message = ("From: Ann <ann@example.test>\r\nTo: jo@example.test\r\nSubject: Grüße ]]>\r\nMIME-Version: 1.0\r\n"
               "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
               "Grüße ]]> from\r\nBerlin\r\n").encode()
    host.deliver(message)
    whole = only_item(Device(host, "D1"), "Inbox", options=(
        "<MIMESupport>2</MIMESupport><AirSyncBase:BodyPreference><AirSyncBase:Type>4</AirSyncBase:Type>"
        "</AirSyncBase:BodyPreference>"))
    assert whole.findtext("Subject") == "Grüße ]]>"
    assert whole.findtext("Body/Type") == "4"
    # Delivery may add its own header lines above the message.
    assert whole.findtext("Body/Data").encode().endswith(message)

    cut = only_item(Device(host, "D2"), "Inbox", options=(
        "<AirSyncBase:BodyPreference><AirSyncBase:Type>1</AirSyncBase:Type>"
        "<AirSyncBase:TruncationSize>6</AirSyncBase:TruncationSize></AirSyncBase:BodyPreference>"))
    assert [cut.findtext(path) for path in ("Body/Type", "Body/Truncated", "Body/EstimatedDataSize")] == ["1", "1", "26"]
    assert cut.findtext("Body/Data") == "Grüß"


MESSAGE = ("From: Ann <ann@example.test>\r\nTo: jo@example.test\r\nSubject: Whole\r\nMIME-Version: 1.0\r\n"
           "Content-Type: text/plain; charset=utf-8\r\n\r\n" + "A line of the message.\r\n" * 300)


# A 2.5 device reads a whole message in the mail's own page; a later one in AirSyncBase's body.
@pytest.mark.parametrize("version, options, expected", [
    ("2.5", "<MIMESupport>2</MIMESupport>", {"MIMETruncated": "0", "Body": None, "Body/Type": None}),
    ("2.5", "<MIMESupport>2</MIMESupport><MIMETruncation>1</MIMETruncation>",
     {"MIMETruncated": "1", "Body": None}),
    ("12.1", "<MIMESupport>2</MIMESupport><AirSyncBase:BodyPreference><AirSyncBase:Type>4</AirSyncBase:Type>"
             "</AirSyncBase:BodyPreference>", {"Body/Type": "4", "MIMEData": None, "MIMESize": None}),
    ("14.0", "<MIMESupport>2</MIMESupport><AirSyncBase:BodyPreference><AirSyncBase:Type>4</AirSyncBase:Type>"
             "</AirSyncBase:BodyPreference>", {"Body/Type": "4", "MIMEData": None, "MIMETruncated": None}),
])
def test_a_whole_message_comes_in_the_words_of_each_version(host, version, options, expected):
    host.deliver(MESSAGE.encode())
    item = only_item(Device(host, f"M{version}", version=version), "Inbox", options=options)
    assert {path: item.findtext(path) for path in expected} == expected
    [file] = (host.mailbox() / "Inbox").glob("*.MAI")
    whole = file.read_bytes()
    if version == "2.5":
        assert item.findtext("MIMESize") == str(len(whole))
        data = item.findtext("MIMEData").encode()
        assert data == (whole[:4096] if expected["MIMETruncated"] == "1" else whole)
    else:
        assert item.findtext("Body/Data").encode() == whole


def test_a_2_5_attendee_has_no_status_or_type(host):
    attendee = ("<Calendar:Attendees><Calendar:Attendee><Calendar:Attendee_Email>al@example.test</Calendar:Attendee_Email>"
                "<Calendar:Attendee_Name>Al</Calendar:Attendee_Name><Calendar:Attendee_Status>3</Calendar:Attendee_Status>"
                "<Calendar:Attendee_Type>2</Calendar:Attendee_Type></Calendar:Attendee></Calendar:Attendees>")
    added_by(Device(host, "D1", version="14.0"), "Calendar",
             "<Calendar:Subject>Review</Calendar:Subject><Calendar:StartTime>20300107T090000Z</Calendar:StartTime>"
             "<Calendar:EndTime>20300107T100000Z</Calendar:EndTime>" + attendee)
    old = only_item(Device(host, "D2", version="2.5"), "Calendar").find("Attendees/Attendee")
    assert [element.tag for element in old] == ["Attendee_Email", "Attendee_Name"]
    later = only_item(Device(host, "D3", version="12.1"), "Calendar").find("Attendees/Attendee")
    assert (later.findtext("Attendee_Status"), later.findtext("Attendee_Type")) == ("3", "2")


def change(server_id, data):
    return f"<Change><ServerId>{server_id}</ServerId><ApplicationData>{data}</ApplicationData></Change>"


def card_of_only_contact(host):
    [card] = (host.mailbox() / "Contacts").glob("*.[Vv][Cc][Ff]")
    return card.read_text()


FULL_CONTACT = ("<Contacts:FirstName>Ann</Contacts:FirstName><Contacts:LastName>Example</Contacts:LastName>"
                "<Contacts:Email2Address>ann@work.example</Contacts:Email2Address>"
                "<Contacts:HomePhoneNumber>+49 30 1</Contacts:HomePhoneNumber>"
                "<Contacts:JobTitle>Boss</Contacts:JobTitle>")
FULL_TASK = ("<Tasks:Subject>Pay</Tasks:Subject><Tasks:Importance>2</Tasks:Importance>"
             "<Tasks:UTCDueDate>2024-03-08T09:00:00.000Z</Tasks:UTCDueDate><Tasks:DueDate>2024-03-08T10:00:00.000Z"
             "</Tasks:DueDate><Tasks:Complete>0</Tasks:Complete>")
FULL_EVENT = ("<Calendar:Subject>Review</Calendar:Subject><Calendar:Location>Room 1</Calendar:Location>"
              "<Calendar:StartTime>20300107T090000Z</Calendar:StartTime><Calendar:EndTime>20300107T100000Z"
              "</Calendar:EndTime><Calendar:Reminder>15</Calendar:Reminder><Calendar:Attendees><Calendar:Attendee>"
              "<Calendar:Attendee_Email>al@example.test</Calendar:Attendee_Email>"
              "<Calendar:Attendee_Name>Al</Calendar:Attendee_Name></Calendar:Attendee></Calendar:Attendees>")


# A Change names the whole item: what it leaves out is gone, unless the device said on its first Sync that it does not
# hold such elements of a contact or an appointment. 2.5 has no such list; its items always travel whole.
@pytest.mark.parametrize("folder, data, changed, gone, kept", [
    ("Contacts", FULL_CONTACT, "<Contacts:FirstName>Ann</Contacts:FirstName><Contacts:LastName>Example</Contacts:LastName>",
     ["Email2Address", "HomePhoneNumber", "JobTitle"], {"FirstName": "Ann"}),
    ("Tasks", FULL_TASK, "<Tasks:Subject>Pay now</Tasks:Subject><Tasks:Complete>0</Tasks:Complete>",
     ["DueDate", "UTCDueDate"], {"Subject": "Pay now", "Importance": "1"}),
    ("Calendar", FULL_EVENT, "<Calendar:Subject>Review</Calendar:Subject><Calendar:StartTime>20300107T090000Z"
                             "</Calendar:StartTime><Calendar:EndTime>20300107T100000Z</Calendar:EndTime>",
     ["Location", "Attendees"], {"Subject": "Review"}),
])
@pytest.mark.parametrize("version, supported", [("14.0", None), ("2.5", None), ("14.0", ""), ("2.5", "")])
def test_a_change_replaces_what_it_names(host, folder, data, changed, gone, kept, version, supported):
    device = Device(host, "D1", version=version)
    collection = Collection(folder)
    if supported is not None:  # an empty list: the device holds none of the elements that it may leave out
        answer = device.command("Sync", f"<Collections><Collection><SyncKey>0</SyncKey><CollectionId>{folder}"
                                        "</CollectionId><Supported/></Collection></Collections>")
        collection.key = answer.findtext("Collections/Collection/SyncKey")
    sync(device, collection)
    sync(device, collection, commands={collection: add("c1", data, item_class=folder)})
    [server_id] = collection.added.values()
    sync(device, collection, commands={collection: change(server_id, changed)})
    assert collection.statuses[-1:] != [("Change", "6")]

    item = only_item(Device(host, "D2", version="14.0"), folder)
    for path, text in kept.items():
        assert item.findtext(path) == text, path
    ghosted = supported is not None and folder != "Tasks" and version != "2.5"
    assert [path for path in gone if (item.find(path) is None) == ghosted] == []
    if folder == "Contacts":
        card = card_of_only_contact(host)
        assert ("work.example" in card) == ghosted and "Ann" in card


# A card shows the person's name; the file-as text orders the device's list, and comes back to it as it was sent.
@pytest.mark.parametrize("data, shown, filed", [
    ("<Contacts:FileAs>Mxeas, Anna</Contacts:FileAs><Contacts:FirstName>Anna</Contacts:FirstName>"
     "<Contacts:LastName>Mxeas</Contacts:LastName>", "Anna Mxeas", "Mxeas, Anna"),
    ("<Contacts:FileAs>Grüße, Jörg</Contacts:FileAs><Contacts:FirstName>Jörg</Contacts:FirstName>"
     "<Contacts:MiddleName>K.</Contacts:MiddleName><Contacts:LastName>Grüße</Contacts:LastName>",
     "Jörg K. Grüße", "Grüße, Jörg"),
    ("<Contacts:FileAs>Acme Help Desk</Contacts:FileAs><Contacts:CompanyName>Acme</Contacts:CompanyName>",
     "Acme Help Desk", "Acme Help Desk"),
])
def test_a_contact_keeps_its_name_and_its_file_as_text(host, data, shown, filed):
    added_by(Device(host, "D1"), "Contacts", data)
    answer = host.request("PROPFIND", f"/dav/addressbooks/user/{JO}/Contacts/",
                          "<propfind xmlns='DAV:' xmlns:C='urn:ietf:params:xml:ns:carddav'><prop><C:address-data/>"
                          "</prop></propfind>", {"Depth": "1", "Content-Type": "application/xml"})
    [card] = [element.text for element in ElementTree.fromstring(answer.body).iter(
        "{urn:ietf:params:xml:ns:carddav}address-data") if element.text]
    assert f"\r\nFN:{shown}\r\n" in card.replace("\n", "\r\n").replace("\r\r", "\r")
    assert only_item(Device(host, "D2"), "Contacts").findtext("FileAs") == filed


# A task's dates keep their wall-clock form beside the UTC one, for the device and for one that reads only either.
@pytest.mark.parametrize("sent, expected", [
    ({"UTCStartDate": "2024-03-07T23:00:00.000Z", "StartDate": "2024-03-08T00:00:00.000Z",
      "UTCDueDate": "2024-03-08T09:00:00.000Z", "DueDate": "2024-03-08T10:00:00.000Z"},
     {"StartDate": "2024-03-08T00:00:00.000Z", "UTCStartDate": "2024-03-07T23:00:00.000Z",
      "DueDate": "2024-03-08T10:00:00.000Z", "UTCDueDate": "2024-03-08T09:00:00.000Z"}),
    ({"DueDate": "2024-03-08T10:00:00.000Z"},
     {"DueDate": "2024-03-08T10:00:00.000Z", "UTCDueDate": "2024-03-08T10:00:00.000Z"}),
])
def test_a_task_keeps_its_local_dates_beside_the_utc_ones(host, sent, expected):
    data = "<Tasks:Subject>Pay</Tasks:Subject>" + "".join(f"<Tasks:{tag}>{text}</Tasks:{tag}>" for tag, text in sent.items())
    added_by(Device(host, "D1"), "Tasks", data)
    item = only_item(Device(host, "D2"), "Tasks")
    assert {tag: item.findtext(tag) for tag in expected} == expected
    [task] = (host.mailbox() / "Tasks").glob("*.TSK")
    assert f"DUE:{expected['UTCDueDate'][:19].replace('-', '').replace(':', '')}Z" in task.read_text()


@pytest.mark.parametrize("version", ["2.5", "12.1", "14.0"])
def test_an_events_meeting_status_comes_back_as_it_was_sent(host, version):
    added_by(Device(host, "D1", version=version), "Calendar",
             "<Calendar:Subject>Called off</Calendar:Subject><Calendar:StartTime>20300107T090000Z</Calendar:StartTime>"
             "<Calendar:EndTime>20300107T100000Z</Calendar:EndTime><Calendar:MeetingStatus>5</Calendar:MeetingStatus>",
             item_class="Calendar")
    assert only_item(Device(host, "D2", version=version), "Calendar").findtext("MeetingStatus") == "5"
    (host.mailbox() / "Calendar/_index.xml").unlink()  # a row rebuilt from the file keeps it too
    assert only_item(Device(host, "D3", version=version), "Calendar").findtext("MeetingStatus") == "5"


def test_a_shown_name_that_another_client_chose_stays_until_the_names_change(host):
    card = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:ann\r\nN:Example;Ann;;;\r\nFN:Dr. Ann Example\r\nEND:VCARD\r\n"
    assert host.request("PUT", f"/dav/addressbooks/user/{JO}/Contacts/ann.vcf", card).status == 201
    device = Device(host, "D1")
    collection = Collection("Contacts")
    sync(device, collection)
    sync(device, collection)
    [server_id] = collection.items
    names = "<Contacts:FirstName>Ann</Contacts:FirstName><Contacts:LastName>Example</Contacts:LastName>"
    sync(device, collection, commands={collection: change(server_id, names + "<Contacts:JobTitle>Vet</Contacts:JobTitle>")})
    assert "\nFN:Dr. Ann Example\n" in card_of_only_contact(host)
    sync(device, collection, commands={collection: change(server_id, names.replace("Ann", "Anna", 1))})
    assert "\nFN:Anna Example\n" in card_of_only_contact(host)
