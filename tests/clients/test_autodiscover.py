"""Autodiscover in its two XML schemas and as JSON."""
import json
import xml.etree.ElementTree as ET
from xml.sax.saxutils import escape

from host import JO
from shares import AL

SCHEMAS = "http://schemas.microsoft.com/exchange/autodiscover"
OUTLOOK = f"{SCHEMAS}/outlook/responseschema/2006a"
MOBILE_SYNC = f"{SCHEMAS}/mobilesync/responseschema/2006"
URL = "/autodiscover/autodiscover.xml"


def discover(host, schema, address=JO):
    request = f"<EMailAddress>{escape(address)}</EMailAddress><AcceptableResponseSchema>{schema}</AcceptableResponseSchema>"
    body = f'<Autodiscover xmlns="{SCHEMAS}/outlook/requestschema/2006"><Request>{request}</Request></Autodiscover>'
    answer = host.request("POST", URL, body)
    assert (answer.status, answer.headers["Content-Type"]) == (200, "text/xml")
    return ET.fromstring(answer.body)


def texts(answer, name):
    return [element.text for element in answer.findall(f".//{{*}}{name}")]


def write_answer_file(host, name, content):
    file = host.data / "Config/AutoDiscover" / name
    file.parent.mkdir(parents=True, exist_ok=True)
    file.write_text(f"<Autodiscover>{content}</Autodiscover>")


def test_built_answers_follow_the_settings(start_host):
    host = start_host(settings={
        "AutoDiscover Report SSL": 1, "AutoDiscover Port": 8443,
        "AutoDiscover Domain Reporting Mode": 2, "AutoDiscover Domain Value": "mail",
        "Services": {"IMAP": {"Listen Port": 993, "Listen Port SSL Enabled": 1}, "Protocol": {"EWS": 1}}})

    phone = discover(host, MOBILE_SYNC)
    assert phone.find(f"{{{MOBILE_SYNC}}}Response") is not None
    assert texts(phone, "Url") == ["https://mail.example.test:8443/Microsoft-Server-ActiveSync"]

    outlook = discover(host, OUTLOOK)
    assert outlook.find(f"{{{OUTLOOK}}}Response") is not None
    assert texts(outlook, "Type") == ["IMAP", "POP3", "SMTP", "EXPR"]
    assert (texts(outlook, "Port"), texts(outlook, "SSL")) == (["993", "110", "25"], ["on", "off", "off"])
    assert texts(outlook, "LoginName") == [JO] * 3
    assert texts(outlook, "EwsUrl") == ["https://mail.example.test:8443/EWS/exchange.aspx"]

    stranger = discover(host, OUTLOOK, "<b>&@nowhere.test")
    assert (texts(stranger, "AutoDiscoverSMTPAddress"), texts(stranger, "LoginName")) == (["<b>&@nowhere.test"], [])
    assert texts(discover(host, MOBILE_SYNC, "no address"), "User") == []


def test_json_names_the_activesync_url_of_the_address_whatever_the_host_header(start_host):
    host = start_host()

    def url(path, mode=None):
        answer = host.request("GET", path, None, {"Host": "evil.test"}, user=None)
        return json.loads(answer.body)["Url"] if answer.status == 200 else answer.status

    assert url(f"/autodiscover/autodiscover.json?Email={JO}&Protocol=ActiveSync") == \
        "https://example.test/Microsoft-Server-ActiveSync"
    assert url(f"/autodiscover/autodiscover.json/v1.0/{JO.replace('@', '%40')}?RedirectCount=1&Protocol=ActiveSync") == \
        "https://example.test/Microsoft-Server-ActiveSync"
    assert url("/autodiscover/autodiscover.json/v1.0/x@a.test?&Protocol=Autodiscoverv1") == \
        "https://a.test/autodiscover/autodiscover.xml"
    for nowhere in ["?Protocol=ActiveSync", "/v1.0/jo@evil.test%2Fx?&Protocol=ActiveSync"]:
        assert url("/autodiscover/autodiscover.json" + nowhere) != 200, nowhere

    host.configure({"AutoDiscover Domain Reporting Mode": 1, "AutoDiscover Domain Value": "mail.example.test",
                    "AutoDiscover Port": 8443})
    host.restart()
    assert url("/autodiscover/autodiscover.json?&Protocol=ActiveSync") == \
        "https://mail.example.test:8443/Microsoft-Server-ActiveSync"


def test_another_users_address_is_answered_without_their_login(start_host):
    host = start_host(mailboxes=(JO, AL))
    write_answer_file(host, "mobilesync/$any.xml", "<Login><![CDATA[LoginName]]></Login>")
    assert (texts(discover(host, OUTLOOK, AL), "LoginName"), texts(discover(host, OUTLOOK, AL), "DisplayName")) == \
        ([], [None])
    assert texts(discover(host, MOBILE_SYNC, AL), "Login") == [None]
    assert texts(discover(host, MOBILE_SYNC, JO), "Login") == [JO]


def test_answer_files_are_chosen_by_plain_domain(host):
    protocols = "".join(f"<Protocol><Type>{kind}</Type><LoginName><![CDATA[LoginName]]></LoginName></Protocol>"
                        for kind in ("CalDAV", "IMAP", "CardDAV"))
    write_answer_file(host, "outlook/Example.test.xml", f"<Account>{protocols}</Account>")
    write_answer_file(host, "outlook/$any.xml", "<Name><![CDATA[DisplayName]]></Name>")
    write_answer_file(host, "x.xml", "<Name>private</Name>")
    write_answer_file(host, "outlook/sub/x.xml", "<Name>private</Name>")

    own = discover(host, OUTLOOK)
    assert (texts(own, "Type"), texts(own, "LoginName")) == (["IMAP"], [JO])
    for domain in ("other.test", "..\\x", "../x", "sub/x"):
        assert texts(discover(host, OUTLOOK, f"<a>@{domain}"), "Name") == ["<a>"]


def test_errors_come_as_documents(host):
    answer = host.request("POST", URL, "<Autodiscover>")
    assert (answer.status, texts(ET.fromstring(answer.body), "ErrorCode")) == (200, ["600"])
    assert texts(discover(host, "urn:other"), "ErrorCode") == ["601"]

    write_answer_file(host, "mobilesync/$any.xml", "")
    host.configure({"ActiveSync": 0, "Autodiscover Best Guess": 0})
    host.restart()
    assert [texts(discover(host, schema), "ErrorCode") for schema in (MOBILE_SYNC, OUTLOOK)] == [["601"], ["601"]]
