"""A small SyncML client: messages composed as XML text, answers read back into their statuses and commands."""
import base64
import dataclasses
import itertools
import pathlib
import subprocess
import tempfile
import xml.etree.ElementTree as ET

from host import JO, PASSWORD

XML_TYPE = "application/vnd.syncml+xml"
WBXML_TYPE = "application/vnd.syncml+wbxml"
DOCTYPES = {
    "1.1": '"-//SYNCML//DTD SyncML 1.1//EN" "http://www.syncml.org/docs/syncml_represent_v11_20020213.dtd"',
    "1.2": '"-//SYNCML//DTD SyncML 1.2//EN" "http://www.openmobilealliance.org/tech/DTD/OMA-TS-SyncML_RepPro_DTD-V1_2.dtd"',
}


def independent_codec(program, data, *arguments):
    """Runs one of libwbxml's converters, which share no code with the server's."""
    with tempfile.TemporaryDirectory() as folder:
        source, target = pathlib.Path(folder, "in"), pathlib.Path(folder, "out")
        source.write_bytes(data)
        subprocess.run([program, *arguments, "-o", target, source], check=True, capture_output=True)
        return target.read_bytes()


def to_wbxml(message, version):
    document = f'<?xml version="1.0"?><!DOCTYPE SyncML PUBLIC {DOCTYPES[version]}>{message}'
    return independent_codec("xml2wbxml", document.encode())


def from_wbxml(data, version):
    return independent_codec("wbxml2xml", data, "-l", "SYNCML" + version.replace(".", ""))
SERVER = "http://127.0.0.1/SyncML"
CHALLENGE_TYPE = "syncml:auth-basic"


def cred(user=JO, password=PASSWORD, kind=CHALLENGE_TYPE, token=None):
    token = token or base64.b64encode(f"{user}:{password}".encode()).decode()
    meta = f"<Meta><Type xmlns='syncml:metinf'>{kind}</Type><Format xmlns='syncml:metinf'>b64</Format></Meta>"
    return f"<Cred>{meta}<Data>{token}</Data></Cred>"


def alert(code, target, source, last="", next_anchor="", cmd_id=None):
    anchors = (f"<Last>{last}</Last>" if last else "") + (f"<Next>{next_anchor}</Next>" if next_anchor else "")
    meta = f"<Meta><Anchor xmlns='syncml:metinf'>{anchors}</Anchor></Meta>" if anchors else ""
    item = f"<Item><Target><LocURI>{target}</LocURI></Target><Source><LocURI>{source}</LocURI></Source>{meta}</Item>"
    return f"<Alert><CmdID>{{cmd}}</CmdID><Data>{code}</Data>{item}</Alert>"


def sync(target, source, commands=""):
    return f"<Sync><CmdID>{{cmd}}</CmdID><Target><LocURI>{target}</LocURI></Target><Source><LocURI>{source}</LocURI></Source>{commands}</Sync>"


def status_for(command, code, source_ref="", target_ref="", cmd_ref="1", msg_ref="1"):
    refs = (f"<TargetRef>{target_ref}</TargetRef>" if target_ref else "") + (
        f"<SourceRef>{source_ref}</SourceRef>" if source_ref else "")
    return f"<Status><CmdID>{{cmd}}</CmdID><MsgRef>{msg_ref}</MsgRef><CmdRef>{cmd_ref}</CmdRef><Cmd>{command}</Cmd>{refs}<Data>{code}</Data></Status>"


def plain(element):
    """The element with its namespaces taken off every tag."""
    for node in element.iter():
        node.tag = node.tag.split("}")[-1]
    return element


@dataclasses.dataclass
class Reply:
    status: int
    headers: object
    body: bytes
    root: ET.Element

    def statuses(self, command=None):
        found = self.root.findall("SyncBody/Status")
        return [s for s in found if command is None or s.findtext("Cmd") == command]

    def codes(self, command):
        return [s.findtext("Data") for s in self.statuses(command)]

    def commands(self, name):
        return self.root.findall(f"SyncBody/{name}")

    @property
    def final(self):
        return self.root.find("SyncBody/Final") is not None


class Device:
    """One device of one mailbox. Each `session()` starts a session with a new id."""

    def __init__(self, host, device_id="IMEI:3550001", user=JO, password=PASSWORD, version="1.2"):
        self.host, self.device_id, self.user, self.password, self.version = host, device_id, user, password, version
        self.session_ids = itertools.count(1)
        self.session_id = None
        self.msg_id = 0

    def session(self):
        self.session_id = str(next(self.session_ids))
        self.msg_id = 0
        return self

    def send(self, *commands, credentials=True, final=True, msg_id=None, max_msg_size=None, content_type=XML_TYPE,
             headers=None, decode=True):
        """Sends one message. With `decode` off, a WBXML answer is handed back as it came, without a tree."""
        self.msg_id = msg_id or self.msg_id + 1
        counter = itertools.count(1)
        body = "".join(command.replace("{cmd}", str(next(counter))) for command in commands)
        login = (cred(self.user, self.password) if credentials is True else credentials) if credentials else ""
        meta = f"<Meta><MaxMsgSize xmlns='syncml:metinf'>{max_msg_size}</MaxMsgSize></Meta>" if max_msg_size else ""
        message = (
            f'<SyncML xmlns="SYNCML:SYNCML{self.version}"><SyncHdr><VerDTD>{self.version}</VerDTD>'
            f"<VerProto>SyncML/{self.version}</VerProto><SessionID>{self.session_id}</SessionID>"
            f"<MsgID>{self.msg_id}</MsgID><Target><LocURI>{SERVER}</LocURI></Target>"
            f"<Source><LocURI>{self.device_id}</LocURI></Source>{login}{meta}</SyncHdr>"
            f"<SyncBody>{body}{'<Final/>' if final else ''}</SyncBody></SyncML>")
        headers = {"Content-Type": content_type} | (headers or {})
        wbxml = content_type.startswith(WBXML_TYPE)
        answer = self.host.request("POST", "/SyncML", to_wbxml(message, self.version) if wbxml else message,
                                   headers=headers, user=None)
        if wbxml and not decode:
            return Reply(answer.status, answer.headers, answer.body, None)
        body = from_wbxml(answer.body, self.version) if wbxml and answer.status == 200 else answer.body
        root = plain(ET.fromstring(body)) if answer.status == 200 else None
        return Reply(answer.status, answer.headers, body, root)
