"""What every ActiveSync exchange rests on: OPTIONS, provisioning, remote wipe, Settings and the dumps."""
import base64
import os
import xml.etree.ElementTree as ET

import pytest

from activesync import Device, decode, encode
from host import JO, PASSWORD

ANN = "ann@example.test"
USER_INFORMATION = "<UserInformation><Get/></UserInformation>"
POLICY_REQUIRED = {"Require ActiveSync Policy": 1}


def set_out_of_office(device, state, text, audience="AppliesToExternalUnknown"):
    message = f"<OofMessage><{audience}/><Enabled>1</Enabled><ReplyMessage>{text}</ReplyMessage></OofMessage>"
    return device.command("Settings", f"<Oof><Set><OofState>{state}</OofState>{message}</Set></Oof>").findtext("Oof/Status")


def out_of_office(device):
    answer = device.command("Settings", "<Oof><Get><BodyType>TEXT</BodyType></Get></Oof>")
    return answer.findtext("Oof/Get/OofState"), answer.findtext("Oof/Get/OofMessage/ReplyMessage")


def order_wipe(directory):
    directory.mkdir(parents=True, exist_ok=True)
    (directory / "State.xml").write_text("<State><RemoteWipe>Pending</RemoteWipe></State>")


def files(folder):
    return {path.relative_to(folder): path.read_bytes() for path in folder.rglob("*") if path.is_file()}


def test_options_advertises_the_protocol_and_records_the_device_once(host):
    device = Device(host)
    answer = device.send("", method="OPTIONS", headers={"User-Agent": "Phone]]><x>", "X-TransactionID": "7"})
    assert (answer.status, answer.body, answer.headers["X-TransactionID"]) == (200, b"", "7")
    assert answer.headers["MS-ASProtocolVersions"] == "2.5,12.0,12.1,14.0"
    assert {"Sync", "Ping", "Provision", "ValidateCert"} <= set(answer.headers["MS-ASProtocolCommands"].split(","))

    device.options()
    record = ET.parse(device.state / "_Device.xml")
    assert [record.findtext(name) for name in ("UserAgent", "DeviceId", "ClientVersion")] == ["Phone]]><x>", "D1", "14.0"]
    assert device.send("ValidateCert").status == 404
    assert device.send("Sync", method="GET").status == 501


def test_not_served_when_switched_off_or_the_mailbox_is_barred(start_host):
    host = start_host(mailboxes=(JO, ANN), settings={"System": {"Check Service Access": 1}})
    host.set_option("ActiveSync", 0, "example.test/ann")
    assert "MS-ASProtocolVersions" not in Device(host, user=ANN).options().headers
    assert Device(host, user=ANN, packed=True).send("Settings").status == 401
    assert "MS-ASProtocolVersions" in Device(host).options().headers

    host.configure({"ActiveSync": 0})
    host.restart()
    device = Device(host, "D2")
    assert "MS-ASProtocolVersions" not in device.options().headers
    assert device.send("Settings", encode("Settings", USER_INFORMATION)).status >= 400
    assert not device.state.exists()


@pytest.mark.parametrize("packed", [False, True])
def test_commands_wait_for_provisioning(start_host, packed):
    host = start_host(settings=POLICY_REQUIRED)
    body = encode("Settings", USER_INFORMATION)
    assert Device(host, version="12.0", packed=packed).send("Settings", body).status == 449

    for version in ("12.1", "14.0"):
        device = Device(host, version=version, packed=packed)
        refusal = decode(device.send("Settings" if packed else "settings", body).body)
        assert (refusal.tag, [(child.tag, child.text) for child in refusal]) == ("Settings", [("Status", "142")])
        device.provision()
        assert device.command("Settings", USER_INFORMATION).findtext("UserInformation/Status") == "1"


def test_a_new_policy_file_has_devices_provision_again(start_host):
    host = start_host(settings=POLICY_REQUIRED)
    device = Device(host)
    assert device.ask_for_policy().findtext(".//Data/EASProvisionDoc/DevicePasswordEnabled") == "0"
    device.provision()
    assert device.ask_for_policy(device.policy_key).find(".//Data") is None

    policy = host.data / "Config/ActiveSync/ActiveSync.Policy.Xml"
    policy.write_text("<EASProvisionDoc>\n  <AllowCamera>0</AllowCamera>\n</EASProvisionDoc>\n")
    os.utime(policy, (1_700_000_000, 1_700_000_000))
    host.restart()
    assert device.command("Settings", USER_INFORMATION).findtext("Status") == "142"
    assert device.ask_for_policy(device.policy_key).findtext(".//Data/EASProvisionDoc/AllowCamera") == "0"

    policy.write_text("<EASProvisionDoc>")
    host.restart()
    assert device.ask_for_policy().findtext("Status") == "3"


def test_provision_echoes_what_it_was_sent_as_text(host):
    information = "<Settings:DeviceInformation><Settings:Set/></Settings:DeviceInformation>"
    policies = "<Policies><Policy><PolicyType>a]]&gt;&lt;RemoteWipe/&gt;&amp;</PolicyType></Policy><Policy/></Policies>"
    answer = Device(host).command("Provision", information + policies)
    assert [(child.get("page"), child.tag) for child in answer] == [
        ("Provision", "Status"), ("Settings", "DeviceInformation"), ("Provision", "Policies")]
    assert [policy.findtext("PolicyType") for policy in answer.iter("Policy")] == ["a]]><RemoteWipe/>&"]
    assert decode(Device(host).send("Provision").body).findtext("Status") == "2"


def test_remote_wipe_reaches_one_device_and_takes_only_its_state(host):
    lost, other = Device(host, "Lost"), Device(host, "Other")
    lost.options()
    other.options()
    order_wipe(lost.state)

    assert other.ask_for_policy().find("RemoteWipe") is None
    assert Device(host, "LOST").ask_for_policy().find("RemoteWipe") is not None
    assert [path.name for path in lost.state.parent.iterdir()] == ["Other"]
    assert lost.ask_for_policy().find("RemoteWipe") is None


def test_out_of_office_survives_a_restart(host):
    device = Device(host)
    assert out_of_office(device) == ("0", None)
    assert set_out_of_office(device, 2, "Zurück im Mai\r\n&lt;3 ]]&gt;") == "1"
    host.restart()
    assert out_of_office(device) == ("1", "Zurück im Mai\r\n<3 ]]>")

    assert set_out_of_office(device, 0, "For colleagues", "AppliesToInternal") == "1"
    assert out_of_office(device) == ("0", "Zurück im Mai\r\n<3 ]]>")


def test_an_activesync_request_that_names_syncml_in_its_arguments_stays_activesyncs(host):
    answer = Device(host).send("FolderSync", encode("FolderSync", "<SyncKey>0</SyncKey>"), query="&Note=/SyncML")
    assert answer.status == 200 and decode(answer.body).findtext("Status") == "1"


def test_settings_names_the_account_in_the_form_of_the_version(host):
    sent = "<DeviceInformation><Set><Model>M</Model></Set></DeviceInformation>" + USER_INFORMATION
    answer = Device(host, version="14.1").command("Settings", sent)
    assert [child.tag for child in answer] == ["Status", "UserInformation"]
    account = answer.find("UserInformation/Get/Accounts/Account")
    assert [account.findtext(path) for path in ("AccountId", "UserDisplayName", "EmailAddresses/*")] == [JO, "jo", JO]

    # Before 14.1 there are no accounts: the addresses stand in Get itself.
    for version in ("14.0", "12.1"):
        get = Device(host, version=version).command("Settings", USER_INFORMATION).find("UserInformation/Get")
        assert [child.tag for child in get] == ["EmailAddresses"]
        assert [address.tag for address in get.find("EmailAddresses")] == ["SmtpAddress"]
        assert get.findtext("EmailAddresses/SmtpAddress") == JO


@pytest.mark.parametrize("device_id", ["%2e%2e", "%2e", "", "%2e%2e%5c%2e%2e", "%2fD1", "FolderMap.txt", "a%00b"])
def test_a_hostile_device_id_reaches_no_other_state(start_host, device_id):
    host = start_host(settings={"ActiveSync Debug": 1})
    neighbour = Device(host)
    neighbour.options()
    mailbox_state = neighbour.state.parent
    (mailbox_state / "FolderMap.txt").write_text("/Work\t{1}\r\n")
    for directory in (neighbour.state, mailbox_state, mailbox_state.parent):
        order_wipe(directory)
    before = files(host.data / "Config")

    device = Device(host, device_id)
    device.options()
    answer = device.send("Provision", encode("Provision"))
    assert answer.status != 200 or decode(answer.body).find("RemoteWipe") is None

    after = files(host.data / "Config")
    assert before.items() <= after.items()
    assert all((host.data / "Config" / path).parent.parent == mailbox_state for path in after.keys() - before.keys())
    assert all(dump.parent.name.startswith(f"{JO}-") for dump in host.data.rglob("*-Request.TXT"))


def test_a_body_that_is_cut_short_changes_nothing(host):
    device = Device(host)
    body = encode("Settings", "<Oof><Set><OofState>1</OofState></Set></Oof>")
    statuses = {device.send("Settings", body[:length]).status for length in range(1, len(body))}
    assert statuses == {200, 400}
    assert out_of_office(device) == ("0", None)
    assert b"<error>Invalid WBXML request</error>" in files(host.data / f"Logging/ActiveSync/{JO}-D1").values()


def test_dumps_follow_their_filter_and_hold_no_password(start_host):
    settings = {"ActiveSync Debug": 1, "ActiveSync Debug Filter Mode": 2, "ActiveSync Debug Filter": "AN"}
    host = start_host(mailboxes=(JO, ANN), settings=settings)
    recovery = "<DevicePassword><Set><Password>s3cret</Password></Set></DevicePassword>"
    for user in (JO, ANN):
        Device(host, user=user).command("Settings", USER_INFORMATION)
        Device(host, user=user).command("Settings", recovery)
        Device(host, user=user).send("Settings", encode("Settings", recovery)[:-5])

    dumps = files(host.data / f"Logging/ActiveSync/{ANN}-D1")
    endings = [path.name.split("-", 1)[1] for path in dumps]
    for ending, count in {"Request.TXT": 3, "Request.WBXML": 1, "Request.XML": 3, "Response.XML": 2, "Response.WBXML": 2}.items():
        assert endings.count(f"ann-{ending}") == count, ending
    for secret in (b"s3cret", base64.b64encode(f"{ANN}:{PASSWORD}".encode())):
        assert not any(secret in content for content in dumps.values())
    assert list(files(host.data / f"Logging/ActiveSync/{JO}-D1").values()) == [b"<error>Invalid WBXML request</error>"]
