"""Who gets in, over a real socket: Basic and Digest, shares, blocked addresses and countries, and what the logs keep."""
import base64
import contextlib
import hashlib
import re
import socket
import sqlite3
import subprocess

from activesync import Collection, Device, sync_until_done
from host import JO, PASSWORD, PATIENCE, basic, wait_for

AL = "al@example.test"
EVE = "eve@other.test"


def status(host, user=JO, password=PASSWORD, path="/calendar/"):
    return host.request("OPTIONS", path, user=user, password=password).status


def curl_digest(host, password=PASSWORD):
    """The final status, and the Authorization value that curl sent."""
    command = ["curl", "-sv", "--digest", "-u", f"{JO}:{password}", "-XOPTIONS", "-w%{http_code}", host.url + "/calendar/"]
    result = subprocess.run(command, capture_output=True, text=True, check=True, timeout=PATIENCE)
    return int(result.stdout), re.search(r"> Authorization: (.*)", result.stderr)[1]


def replay(host, authorization, path="/calendar/"):
    return host.request("OPTIONS", path, headers={"Authorization": authorization}, user=None)


def share(host, folder, user, rights):
    directory = host.mailbox() / folder
    directory.mkdir(exist_ok=True)
    (directory / "_Access.XML").write_text(f'<LIST><ITEM USER="{user}"><ACL>{rights}</ACL></ITEM></LIST>')


def logs(host):
    files = [file for folder in ("Logging", "Config") for file in (host.data / folder).rglob("*") if file.is_file()]
    return "".join(file.read_text(errors="replace") for file in files)


def test_basic_logins_and_their_cache(start_host):
    host = start_host(mailboxes=[JO, AL, EVE])
    forms = [JO, "example.test/jo", "example.test\\jo"]
    assert [status(host, user) for user in forms] == [200] * 3
    assert status(host, password="wrong") == 401

    host.sql("UPDATE postoffices SET status = 0 WHERE name = 'other.test'")
    assert status(host, EVE) == 401

    # With the provider broken, only a login that is remembered can still pass.
    host.sql("ALTER TABLE logins RENAME TO lost")
    assert [status(host, user) for user in forms] == [200] * 3
    assert status(host, AL) == 500


def test_a_digest_header_holds_for_one_uri_and_one_fresh_nonce(host):
    assert curl_digest(host, "wrong")[0] == 401
    code, captured = curl_digest(host)
    assert code == 200
    assert replay(host, captured).status == 200
    assert replay(host, captured, "/contacts/").status == 401

    def md5(text):
        return hashlib.md5(text.encode()).hexdigest()

    def answering(nonce):
        response = md5(":".join([md5(f"{JO}:r:{PASSWORD}"), nonce, md5("OPTIONS:/calendar/")]))
        return f'Digest username="{JO}", realm="r", nonce="{nonce}", uri="/calendar/", response="{response}"'

    assert replay(host, answering(re.search(r'nonce="(.*?)"', captured)[1])).status == 200
    assert replay(host, answering("<1.2@made-up>")).status == 401

    host.configure(service={"Digest Nonce TimeOut": 0})
    wait_for(lambda: replay(host, captured).status == 401)
    assert "stale=true" in replay(host, captured).headers["WWW-Authenticate"]


def test_a_share_admits_only_those_it_names(start_host):
    host = start_host(mailboxes=[JO, AL, EVE])
    calendar = f"/dav/calendars/user/{JO}/Calendar/"
    assert status(host, AL, path=calendar) == 403  # a right login is not asked for its password again
    share(host, "Calendar", "EXAMPLE.TEST/{$EVERYONE}", "R")
    assert [status(host, user, path=calendar) for user in (AL, EVE, None)] == [200, 403, 401]


def test_impersonation_takes_a_full_share_of_the_whole_mailbox(start_host):
    host = start_host(mailboxes=[JO, AL], service={"Allow Mailbox Impersonation": 1})
    shares = "<SHARE><RESOURCE>\\Inbox</RESOURCE></SHARE><SHARE><RESOURCE>\\</RESOURCE></SHARE>"
    (host.mailbox() / "_Shares.xml").write_text(f"<SHARES>{shares}</SHARES>")
    for folder, rights, expected in [("Inbox", "F", 401), ("", "R", 401), ("", "F", 200)]:
        share(host, folder, "EXAMPLE.TEST/AL", rights)
        assert status(host, "al|jo@example.test") == expected, (folder, rights)


def test_the_eleventh_failure_blocks_an_address_until_it_is_unblocked(start_host):
    host = start_host(
        settings={"Security": {"Abuse Detection Status": 1}, "System Messages Enabled": 1, "Auditing": {"Status": 1}}
    )
    (host.data / "Config/Audit/example.test/jo").mkdir(parents=True)
    # A client that sends the same stale password again is not counted again.
    assert [status(host, password="stale") for _ in range(12)] == [401] * 12
    assert [status(host, password=f"wrong-{n}") for n in range(9)] == [401] * 9
    assert status(host) == 200
    assert "Invalid authorisation attempt from 127.0.0.1 by [HTTP] for jo" in logs(host)

    assert status(host, password="wrong") == 401
    assert 'id="29"' in (host.data / "Config/Messages/Messages.xml").read_text()
    assert (status(host), curl_digest(host)[0]) == (401, 401)

    endpoint = wait_for(lambda: next((file for file in (host.data / "pipe").glob("*") if file.is_socket()), None))
    with contextlib.chdir(endpoint.parent), socket.socket(socket.AF_UNIX) as channel:
        channel.connect(endpoint.name)
        channel.sendall(b"0[TQ_ACTION]\tABUSE-UNBLOCKIP\t127.0.0.1\0\n")
        channel.shutdown(socket.SHUT_WR)
        channel.recv(16)
    wait_for(lambda: status(host) == 200)


def test_a_refused_country_refuses_both_schemes(start_host):
    host = start_host(settings={"GeoIP Enabled": 1, "Providers": {"Authentication": {"Validate Country": 1}}})
    host.stop()
    (host.data / "Config/GeoIPData").mkdir()
    with contextlib.closing(sqlite3.connect(host.data / "Config/GeoIPData/GeoIPLookup.db")) as database, database:
        database.execute("CREATE TABLE geocountrywhois (startIpNum INT, endIpNum INT, country TEXT, countryName TEXT)")
        database.execute("INSERT INTO geocountrywhois VALUES (?, ?, 'AQ', 'Antarctica')", (127 << 24, (128 << 24) - 1))
    host.start()

    for black_list, expected in [("NZ", 200), ("NZ,AQ", 401)]:
        host.set_option("Geo-Login-HTTP-BlackList", black_list)
        assert (status(host), curl_digest(host)[0]) == (expected, expected)


EVENT = ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:{uid}\r\n"
         "DTSTART:20270105T100000Z\r\nSUMMARY:Team\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
AUTODISCOVER = ('<?xml version="1.0"?><Autodiscover xmlns="http://schemas.microsoft.com/exchange/autodiscover/mobilesync/'
                f'requestschema/2006"><Request><EMailAddress>{JO}</EMailAddress><AcceptableResponseSchema>'
                "http://schemas.microsoft.com/exchange/autodiscover/mobilesync/responseschema/2006"
                "</AcceptableResponseSchema></Request></Autodiscover>")


def test_no_log_holds_a_secret(start_host):
    host = start_host(
        settings={"Security": {"Abuse Detection Status": 1}, "Auditing": {"Status": 1}, "DAV Debug": 1, "SYNCML Debug": 1,
                  "ActiveSync Debug": 1, "ActiveSync Debug Stateful Cache": 1, "Log ActiveSync Ping": 1,
                  "AutoDiscoverDebug": 1, "Debug Index Saves": 1},
        service={"Debug Logging Level": 10, "Debug Enabled": 2, "Activity Log Enabled": 1, "W3C Logging Enabled": 1,
                 "GroupDAV Status": 1, "File Root Enabled": 1},
        options=["--verbose"],
    )
    token = basic(JO).split()[1]
    host.request("PROPFIND", "/calendar/", headers={"Cookie": "session=" + PASSWORD})
    host.request("OPTIONS", "/calendar/")
    host.request("OPTIONS", "/calendar/", password=PASSWORD + "x")
    host.request("GET", "/a/../b")
    # A login in an absolute URL, as some clients send it.
    for user in (JO, None):
        host.request("PROPFIND", f"http://{JO}:{PASSWORD}@127.0.0.1:{host.port}/tqhttpmail/data/{JO}/folders/",
                     headers={"Host": f"127.0.0.1:{host.port}"}, user=user)
    credentials = f"<Cred><Meta><Format>b64</Format><Type>syncml:auth-basic</Type></Meta><Data>{token}</Data></Cred>"
    host.request("POST", "/SyncML", f"<SyncML><SyncHdr>{credentials}</SyncHdr></SyncML>", user=None)
    digest_response = re.search(r'response="(\w+)"', curl_digest(host)[1])[1]

    # Every other protocol, logged in.
    device = Device(host)
    device.provision()
    device.folder_sync()
    sync_until_done(device, Collection("Contacts"))
    host.request("POST", "/autodiscover/autodiscover.xml", AUTODISCOVER, {"Content-Type": "text/xml"})
    host.request("PUT", f"/dav/calendars/user/{JO}/Calendar/e.ics", EVENT.format(uid="e"), {"Content-Type": "text/calendar"})
    host.request("PUT", f"/dav/addressbooks/user/{JO}/Contacts/c.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:c\r\nFN:Al\r\nEND:VCARD\r\n")
    host.request("PROPFIND", "/", headers={"Depth": "1"})
    host.request("PUT", f"/calendars/{JO}/team.ics", EVENT.format(uid="w"))
    host.request("GET", f"/calendars/{JO}/team.ics", user=None)
    host.request("PUT", "/MyFiles/a.txt", "text\n")
    host.request("PROPFIND", f"/tqhttpmail/data/{JO}/folders/", headers={"Depth": "1"})
    host.stop()

    written = logs(host) + host.output
    assert "Recv=OPTIONS /calendar/" in written and "OPTIONS+/calendar/" in written and "<SyncHdr>" in written
    for seen in ("Cmd=FolderSync", "autodiscover.xml", "Contacts/c.vcf", "Calendar/e.ics", "team.ics", "MyFiles/a.txt",
                 "tqhttpmail"):
        assert seen in written, seen
    for secret in (PASSWORD, token[:-4], base64.b64encode(PASSWORD.encode()).decode()[:-4], digest_response):
        assert secret not in written
