"""A small ActiveSync client. Its WBXML is libwbxml's, so the server's codec is never checked against itself.

Bodies are XML with the published element names. The root's namespace is the default, and any other is a prefix:

    device.command("Sync", "<Collections>...<AirSyncBase:Type>2</AirSyncBase:Type>...</Collections>")

Answers are elements without namespaces: `answer.findtext("Status")`, with `element.get("page")` for the namespace.
"""
import base64
import re
import struct
import subprocess
import xml.etree.ElementTree as ET
from xml.sax.saxutils import escape

from host import JO, PATIENCE

URL = "/Microsoft-Server-ActiveSync"
WBXML = "application/vnd.ms-sync.wbxml"
DOCTYPE = '<?xml version="1.0"?><!DOCTYPE ActiveSync PUBLIC "-//MICROSOFT//DTD ActiveSync//EN" "http://www.microsoft.com/">'

# The commands whose namespace is not their own name.
NAMESPACES = {
    "Sync": "AirSync",
    "MoveItems": "Move",
    **dict.fromkeys(["FolderSync", "FolderCreate", "FolderUpdate", "FolderDelete"], "FolderHierarchy"),
    **dict.fromkeys(["SendMail", "SmartReply", "SmartForward"], "ComposeMail"),
}
COMMAND_CODES = {"Sync": 0, "SendMail": 1, "FolderSync": 9, "Settings": 17, "Ping": 18, "ItemOperations": 19, "Provision": 20}


def _convert(tool, data):
    result = subprocess.run([*tool, "-k", "-o", "-", "-"], input=data, capture_output=True, timeout=PATIENCE)
    assert b"succeeded" in result.stderr, (result.stderr, data)
    return result.stdout


def encode(root, content=""):
    """The WBXML of a command. The text of a MIME element is given in base64, and travels as opaque bytes."""
    declarations = "".join(f' xmlns:{name}="{name}:"' for name in set(re.findall(r"<(\w+):", content)))
    xml = f'{DOCTYPE}<{root} xmlns="{NAMESPACES.get(root, root)}:"{declarations}>{content}</{root}>'
    return _convert(["xml2wbxml", "-a", "-n"], xml.replace("\r", "&#13;").encode())


def decode(data):
    """The root element of an answer; None for an empty one."""
    if not data:
        return None
    xml = _convert(["wbxml2xml", "-l", "ACTIVESYNC", "-m", "0"], data)
    root = ET.fromstring(xml.replace(b"\r", b"&#13;"))
    for element in root.iter():
        page, element.tag = element.tag[1:].split(":}")
        element.set("page", page)
    return root


class Device:
    """One phone. With `packed` it sends the base64 form of the URL, in which the server sees `device_id` in hexadecimal."""

    def __init__(self, host, device_id="D1", version="14.0", user=JO, device_type="T", packed=False):
        self.host = host
        self.device_id = device_id
        self.version = version
        self.user = user
        self.device_type = device_type
        self.packed = packed
        self.policy_key = None
        self.folder_key = "0"
        self.folders = {}  # what FolderSync has told it: each Add element by its ServerId

    @property
    def state(self):
        """The directory in which the server keeps this device's state."""
        mailbox, postoffice = self.user.split("@")
        name = self.device_id.encode().hex().upper() if self.packed else self.device_id
        return self.host.data / "Config/ActiveSync" / postoffice / mailbox / name

    def _packed_query(self, command):
        key = struct.pack("<I", int(self.policy_key)) if self.policy_key else b""
        line = struct.pack("<BBH", round(float(self.version) * 10), COMMAND_CODES[command], 1033)
        line += b"".join(bytes([len(field)]) + field for field in (self.device_id.encode(), key, self.device_type.encode()))
        return base64.b64encode(line).decode()

    def send(self, command, body=b"", query="", headers=None, method="POST"):
        """One request with a body as it stands; gives the HTTP answer. `query` is added to the plain form of the URL."""
        own = {"Content-Type": WBXML}
        if self.packed:
            query = self._packed_query(command)
        else:
            query = f"User={self.user}&DeviceId={self.device_id}&DeviceType={self.device_type}&Cmd={command}{query}"
            own["MS-ASProtocolVersion"] = self.version
            if self.policy_key:
                own["X-MS-PolicyKey"] = self.policy_key
        return self.host.request(method, f"{URL}?{query}", body, own | (headers or {}), user=self.user)

    def options(self):
        return self.send("", method="OPTIONS")

    def command(self, name, content="", **arguments):
        """Sends `content` inside the command's root element, expects a 200, and gives the decoded answer."""
        answer = self.send(name, encode(name, content), **arguments)
        assert answer.status == 200, (answer.status, answer.body)
        return decode(answer.body)

    def folder_command(self, name, **fields):
        """Sends the folder key and `fields`, and keeps the key that comes back."""
        elements = "".join(f"<{tag}>{escape(text)}</{tag}>" for tag, text in {"SyncKey": self.folder_key, **fields}.items())
        answer = self.command(name, elements)
        self.folder_key = answer.findtext("SyncKey", self.folder_key)
        return answer

    def folder_sync(self):
        """Brings `folders` up to date, and gives the answer."""
        if self.folder_key == "0":
            self.folders = {}
        answer = self.folder_command("FolderSync")
        assert answer.findtext("Status") == "1"
        self.folders |= {added.findtext("ServerId"): added for added in answer.findall("Changes/Add")}
        for deleted in answer.findall("Changes/Delete/ServerId"):
            self.folders.pop(deleted.text, None)
        return answer

    def folder_id(self, display_name):
        [found] = [id for id, folder in self.folders.items() if folder.findtext("DisplayName") == display_name]
        return found

    def create_folder(self, display_name, parent="0"):
        """Gives its id; None when it was refused."""
        return self.folder_command("FolderCreate", ParentId=parent, DisplayName=display_name, Type="12").findtext("ServerId")

    def ask_for_policy(self, key=None):
        key = f"<PolicyKey>{key}</PolicyKey><Status>1</Status>" if key else ""
        policy = f"<Policy><PolicyType>MS-EAS-Provisioning-WBXML</PolicyType>{key}</Policy>"
        return self.command("Provision", f"<Policies>{policy}</Policies>")

    def provision(self):
        """Fetches and acknowledges the policy, and sends its key from now on."""
        offered = self.ask_for_policy().findtext("Policies/Policy/PolicyKey")
        self.policy_key = self.ask_for_policy(offered).findtext("Policies/Policy/PolicyKey")


class Collection:
    """What a device holds of one folder: its key, and each item's ApplicationData by its ServerId."""

    def __init__(self, collection_id):
        self.id = collection_id
        self.key = "0"
        self.items = {}
        self.added = {}  # ClientId -> ServerId, from the answers to Adds
        self.statuses = []  # of the device's commands, in order: (command, status)

    def request(self, window=None, commands="", options="", get_changes=None):
        fields = f"<SyncKey>{self.key}</SyncKey><CollectionId>{escape(self.id)}</CollectionId>"
        if get_changes is not None:
            fields += f"<GetChanges>{int(get_changes)}</GetChanges>"
        if window is not None:
            fields += f"<WindowSize>{window}</WindowSize>"
        if options:
            fields += f"<Options>{options}</Options>"
        if commands:
            fields += f"<Commands>{commands}</Commands>"
        return f"<Collection>{fields}</Collection>"

    def apply(self, element):
        """Takes this collection's element of an answer."""
        status = element.findtext("Status")
        if status == "3":
            self.key, self.items = "0", {}
            return status
        self.key = element.findtext("SyncKey", self.key)
        for command in element.find("Commands") or []:
            server_id = command.findtext("ServerId")
            data = command.find("ApplicationData")
            if command.tag == "Add":
                assert server_id not in self.items, f"{server_id} sent twice"
                self.items[server_id] = data
            elif command.tag == "Change":
                assert server_id in self.items, f"{server_id} changed, but never added"
                held = self.items[server_id]
                for field in data:  # a change of mail carries only its flags
                    for old in held.findall(field.tag):
                        held.remove(old)
                    held.append(field)
            elif command.tag in ("Delete", "SoftDelete"):
                self.items.pop(server_id, None)
        for response in element.find("Responses") or []:
            self.statuses.append((response.tag, response.findtext("Status")))
            if response.tag == "Add" and response.findtext("Status") == "1":
                self.added[response.findtext("ClientId")] = response.findtext("ServerId")
        return status


def sync_body(collections, wait=None, global_window=None, partial=False):
    body = f"<Collections>{''.join(collections)}</Collections>"
    if wait is not None:
        body += f"<Wait>{wait}</Wait>"
    if global_window is not None:
        body += f"<WindowSize>{global_window}</WindowSize>"
    if partial:
        body += "<Partial/>"
    return body


def sync(device, *collections, wait=None, global_window=None, commands=None, **fields):
    """One Sync of the collections from their keys, whose answer they take. Gives the answer's root, None when empty.
    `commands` maps a collection to the commands that it sends; `fields` go to each collection's element."""
    commands = commands or {}
    elements = [collection.request(commands=commands.get(collection, ""), **fields) for collection in collections]
    answer = device.command("Sync", sync_body(elements, wait=wait, global_window=global_window))
    if answer is not None:
        by_id = {collection.id: collection for collection in collections}
        for element in answer.findall("Collections/Collection"):
            by_id[element.findtext("CollectionId")].apply(element)
    return answer


def sync_until_done(device, collection, window=None, patience=1000):
    """Syncs the collection until nothing more is available, from key 0 when it has none yet."""
    if collection.key == "0":
        sync(device, collection)
    for _ in range(patience):
        answer = sync(device, collection, window=window)
        element = answer.find("Collections/Collection") if answer is not None else None
        if element is None or element.find("MoreAvailable") is None:
            return answer
    raise AssertionError("MoreAvailable never ended")
