"""SyncML over raw POSTs against the real host: the login inside the message, sessions, and the alerts that open a
sync."""
import base64
import uuid

import pytest

from host import JO, PASSWORD
from syncml import WBXML_TYPE, XML_TYPE, Device, alert, cred, status_for, sync

AL = "al@example.test"
CARD = ("card", "./contacts")
VCARD = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Smith;Anna\r\nFN:Anna Smith\r\nEND:VCARD\r\n"


def header_status(reply):
    status = reply.statuses("SyncHdr")[0]
    return status.findtext("Data"), status.find("Chal") is not None


def server_alerts(reply):
    return {a.findtext("Item/Source/LocURI"): a for a in reply.commands("Alert")}


def device_files(host):
    return sorted(path.name for path in (host.data / "Config/Postoffices/SyncML").rglob("*") if path.is_file())


def synced_device(host, device_id="IMEI:1"):
    """A device whose contacts went through one slow sync, and the server anchor that it was given."""
    device = Device(host, device_id).session()
    opened = device.send(alert(200, *CARD, next_anchor="1"))
    device.send(sync(*CARD))
    device.send(status_for("Sync", 200, source_ref="card", target_ref="./contacts", cmd_ref="3", msg_ref="2"))
    return device, server_alerts(opened)["card"].findtext("Item/Meta/Anchor/Next")


def test_the_login_travels_in_the_header(host):
    device = Device(host).session()
    first = device.send(alert(200, *CARD), credentials=False)
    assert first.status == 200 and first.headers["Content-Type"] == XML_TYPE + "; charset=utf-8"
    assert first.body.startswith(b'<?xml version="1.0" encoding="UTF-8"?><SyncML xmlns="SYNCML:SYNCML1.2"><SyncHdr>')
    assert header_status(first) == ("407", True)
    assert first.codes("Alert") == ["407"] and not first.commands("Alert")
    meta = first.root.find("SyncHdr/Meta")
    assert (meta.findtext("MaxMsgSize"), meta.findtext("MaxObjSize")) == ("25000", "500000")

    # The session now knows that it was challenged.
    assert header_status(device.send(credentials=cred(password="wrong"))) == ("401", False)
    assert header_status(device.send(credentials=cred(kind="syncml:auth-md5"))) == ("407", False)
    logged_in = device.send(alert(200, *CARD))
    assert header_status(logged_in) == ("212", False)
    assert logged_in.codes("Alert") == ["508"] and "card" in server_alerts(logged_in)

    colon = base64.b64encode(b":").decode()
    for login, expected in [(cred(token=colon), "407"), (cred(password="wrong"), "401"), (cred(), "212")]:
        assert header_status(Device(host, "IMEI:2").session().send(credentials=login)) == (expected, False)

    # A later message of a session that nobody knows is asked to log in.
    stranger = Device(host, "IMEI:3").session().send(alert(200, *CARD), credentials=False, msg_id=3)
    assert header_status(stranger) == ("407", True) and not stranger.statuses("Alert")


def test_the_service_its_url_and_its_body(start_host):
    host = start_host()
    plain_reply = Device(host).session().send()
    assert plain_reply.status == 200 and plain_reply.headers["Expires"] and plain_reply.headers["Pragma"] == "no-cache"
    # The answer is labelled by the format that the client spoke, whatever parameters its type had.
    labelled = Device(host).session().send(content_type=XML_TYPE + "; charset=UTF-8", headers={"User-Agent": "ZideOne/2"})
    assert labelled.headers["Content-Type"] == XML_TYPE + "; charset=utf-8" and labelled.body.startswith(b"<?xml")
    assert "Expires" not in labelled.headers and "Pragma" not in labelled.headers
    lower = host.request("POST", "/syncml/x", "<SyncML/>", headers={"Content-Type": XML_TYPE}, user=None)
    assert lower.status == 200 and lower.body == b"<SyncML><SyncHdr/><SyncBody/></SyncML>"
    for broken in ["<SyncML><SyncHdr>", "<Other/>"]:
        assert host.request("POST", "/SyncML", broken, user=None).status == 400
    host.configure(service={"SyncML Status": 0})
    host.restart()
    assert Device(host).session().send().status == 401


def test_a_session_without_a_login_changes_nothing(host):
    contacts = host.mailbox() / "Contacts"
    contacts.mkdir(parents=True, exist_ok=True)
    card = contacts / f"{uuid.uuid4().hex.upper()}.VCF"
    card.write_text(VCARD, newline="")
    (contacts / "_CHANGE.DTY").write_text("rescan")

    device = Device(host).session()
    refresh = device.send(alert(203, *CARD, next_anchor="1"), sync(*CARD), credentials=False)
    assert refresh.codes("Alert") == ["407"] and refresh.codes("Sync") == ["407"] and not refresh.commands("Alert")
    wrong = Device(host, "IMEI:9").session()
    wrong.send(alert(203, *CARD, next_anchor="1"), sync(*CARD), credentials=cred(password="wrong"))
    assert device_files(host) == []

    # The anonymous alert armed nothing: once logged in, the session syncs the store as it asks now.
    later = device.send(sync(*CARD))
    assert header_status(later) == ("212", False) and later.codes("Sync") == ["200"]
    assert card.exists() and card.read_bytes() == VCARD.encode()


def test_a_sync_works_only_under_the_sessions_own_login(start_host):
    host = start_host(mailboxes=[JO, AL])
    device = Device(host).session()
    device.send(alert(200, *CARD, next_anchor="1"))
    own = sync(*CARD).replace("</Source>", "</Source>" + cred(), 1)
    foreign = sync(*CARD).replace("</Source>", "</Source>" + cred(AL), 1)
    assert device.send(own, foreign).codes("Sync") == ["200", "401"]


def test_sessions_are_kept_apart(start_host):
    host = start_host(mailboxes=[JO, AL])
    device = Device(host)
    device.session().send(alert(200, *CARD))
    other = Device(host).session()
    other.session_id = "second"
    assert header_status(other.send(alert(200, *CARD), credentials=False, msg_id=2)) == ("407", True)

    # A first message always starts a session afresh, so a reused key keeps neither the login nor its flags.
    reused = device.send(alert(200, *CARD), credentials=False, msg_id=1)
    assert header_status(reused) == ("407", True) and reused.codes("Alert") == ["407"]
    again = device.send(alert(200, *CARD), msg_id=2)
    assert again.codes("Alert") == ["508"] and "card" in server_alerts(again)

    # Another mailbox's login starts afresh too: its alerts are checked against its own records.
    device.user = AL
    switched = device.send(alert(200, *CARD))
    assert header_status(switched) == ("212", False) and switched.codes("Alert") == ["508"]


def test_alerts_are_checked_against_the_last_sync(host):
    device, server_next = synced_device(host)
    assert device_files(host) == ["[IMEI_1]-Contacts.xml", "[IMEI_1]-DevData.xml"]
    host.restart()

    continued = device.session().send(alert(200, *CARD, last="1", next_anchor="2"))
    assert continued.codes("Alert") == ["200"]
    anchor = server_alerts(continued)["card"]
    assert anchor.findtext("Data") == "200" and anchor.findtext("Item/Meta/Anchor/Last") == server_next

    stale = device.session().send(alert(200, *CARD, last="0", next_anchor="3"))
    assert stale.codes("Alert") == ["508"] and server_alerts(stale)["card"].findtext("Data") == "201"


@pytest.mark.parametrize("mode", [202, 203, 204, 205])
def test_the_server_alert_echoes_the_accepted_mode(host, mode):
    device, _ = synced_device(host)
    # Refreshes need no matching anchor; the one-way modes do.
    last = "" if mode in (203, 205) else "1"
    reply = device.session().send(alert(mode, *CARD, last=last, next_anchor="2"))
    assert reply.codes("Alert") == ["200"]
    assert server_alerts(reply)["card"].findtext("Data") == str(mode)


def test_stores_that_the_server_does_not_sync(host):
    device = Device(host).session()
    reply = device.send(
        alert(200, "./notes", "./memo", next_anchor="1"),
        alert(200, "./config", "./settings", next_anchor="1"),
        alert(200, "./bookmarks", "./links", next_anchor="1"),
        alert(206, *CARD, next_anchor="1"),
    )
    assert reply.codes("Alert") == ["404", "200", "404", "500"] and not reply.commands("Alert")

    # "localhost" names no store, though it holds "cal": alert 222 binds nothing and is never checked.
    more = Device(host, "IMEI:5").session().send(alert(222, "http://localhost/SyncML", "IMEI:5"))
    assert more.codes("Alert") == ["200"] and not more.commands("Alert")


def test_text_anchors_are_answered_in_kind(host):
    reply = Device(host).session().send(alert(201, *CARD, next_anchor="20261229T101010Z"))
    next_anchor = server_alerts(reply)["card"].findtext("Item/Meta/Anchor/Next")
    assert len(next_anchor) == 16 and next_anchor[8] == "T" and next_anchor.endswith("Z")


def test_device_information_both_ways(host):
    get = "<Get><CmdID>{cmd}</CmdID><Meta><Type xmlns='syncml:metinf'>application/vnd.syncml-devinf+xml</Type></Meta><Item><Target><LocURI>./devinf12</LocURI></Target></Item></Get>"
    anonymous = Device(host).session().send(get, credentials=False)
    assert anonymous.codes("Get") == ["407"] and not anonymous.commands("Results")

    reply = Device(host).session().send(get)
    assert reply.codes("Get") == ["200"]
    devinf = reply.root.find("SyncBody/Results/Item/Data/DevInf")
    assert devinf.findtext("VerDTD") == "1.2" and devinf.findtext("DevID") == "TQSyncMLServer"
    stores = {store.findtext("SourceRef"): store for store in devinf.findall("DataStore")}
    assert list(stores) == ["card", "cal"] and stores["cal"].find("CTCap/Property/PropName") is not None

    client = ("<DevInf xmlns='syncml:devinf'><VerDTD>1.2</VerDTD><DevID>IMEI:7</DevID><DataStore><SourceRef>./contacts"
              "</SourceRef><Rx-Pref><CTType>text/vcard</CTType><VerCT>3.0</VerCT></Rx-Pref></DataStore></DevInf>")
    put = (f"<Put><CmdID>{{cmd}}</CmdID><Meta><Type xmlns='syncml:metinf'>application/vnd.syncml-devinf+xml</Type>"
           f"</Meta><Item><Source><LocURI>./devinf12</LocURI></Source><Data>{client}</Data></Item></Put>")
    device = Device(host, "IMEI:7").session()
    first = device.send(put, alert(200, *CARD, next_anchor="1"))
    assert first.codes("Put") == ["200"] and len(first.commands("Put")) == 1
    # The client's information was there for the alert, so the server asked for none.
    assert not first.commands("Get")
    assert device.send(put).commands("Put") == []
    assert "[IMEI_7]-DevInf.xml" in device_files(host)


@pytest.mark.parametrize("version", ["1.1", "1.2"])
def test_wbxml_clients_are_answered_in_wbxml(host, version):
    get = ("<Get><CmdID>{cmd}</CmdID><Meta><Type xmlns='syncml:metinf'>application/vnd.syncml-devinf+wbxml</Type>"
           "</Meta><Item><Target><LocURI>./devinf12</LocURI></Target></Item></Get>")
    client = (f"<DevInf xmlns='syncml:devinf'><VerDTD>{version}</VerDTD><Man>Zoë &amp; Söhne &lt;]]&gt;</Man>"
              "<DevID>IMEI:8</DevID><DataStore><SourceRef>./contacts</SourceRef><Rx-Pref><CTType>text/x-vcard"
              "</CTType><VerCT>2.1</VerCT></Rx-Pref></DataStore></DevInf>")
    put = (f"<Put><CmdID>{{cmd}}</CmdID><Meta><Type xmlns='syncml:metinf'>application/vnd.syncml-devinf+wbxml</Type>"
           f"</Meta><Item><Source><LocURI>./devinf{version.replace('.', '')}</LocURI></Source><Data>{client}</Data>"
           "</Item></Put>")
    device = Device(host, "IMEI:8", version=version).session()
    anonymous = device.send(credentials=False, content_type=WBXML_TYPE)
    assert header_status(anonymous) == ("407", True)

    reply = Device(host, "IMEI:8", version=version).session().send(put, get, content_type=WBXML_TYPE)
    assert reply.headers["Content-Type"] == WBXML_TYPE + "; charset=utf-8"
    assert header_status(reply)[0] == "212" and reply.codes("Put") == ["200"] and reply.codes("Get") == ["200"]
    # The server's information came back as a document of its own, and the client's was stored as it was meant.
    assert reply.root.find("SyncBody/Results/Item/Data/DevInf/DataStore") is not None
    stored = (host.data / "Config/Postoffices/SyncML").rglob("[[]IMEI_8]-DevInf.xml")
    assert "Zoë &amp; Söhne &lt;]]&gt;" in next(stored).read_text()
    assert host.request("POST", "/SyncML", b"\x02\xa4", headers={"Content-Type": WBXML_TYPE}, user=None).status == 400
