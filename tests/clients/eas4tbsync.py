"""The ActiveSync add-on of a desktop mail program, its own protocol code run under Node.js on our stand-ins.

The add-on comes from the Debian package that `tools/install-packages` unpacks into build/packages/. Its
scripts run unchanged: `eas4tbsync/` holds only what stands in for the mail program around them.
"""
import json
import pathlib
import subprocess
import zipfile

from host import JO, PASSWORD, PATIENCE, ROOT

ADDON = ROOT / "build/packages/webext-eas4tbsync/usr/share/webext/eas4tbsync@jobisoft.de.xpi"
CLIENT = pathlib.Path(__file__).with_name("eas4tbsync") / "client.js"


def unpack(folder):
    """The add-on's files in `folder`, from the packaged archive."""
    assert ADDON.exists(), "the add-on is missing: run tools/install-packages"
    with zipfile.ZipFile(ADDON) as archive:
        archive.extractall(folder)
    return folder


class ClientFailed(AssertionError):
    pass


class Eas4TbSync:
    """One account of the add-on. Every call answers the add-on's result, and fails on what it logged as a fault."""

    def __init__(self, addon, host, version, device_id="TbSync0001", user=JO, password=PASSWORD):
        self.process = subprocess.Popen(["node", CLIENT, addon], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.folders = {}
        self.call("setup", url=host.url, user=user, password=password, version=version, deviceId=device_id)

    def call(self, op, quiet=False, **arguments):
        """The answer of one command; unless `quiet`, any problem that the add-on reported fails the test."""
        self.start(op, **arguments)
        return self.finish(quiet)

    def start(self, op, **arguments):
        """Sends a command, such as a Ping that waits, without waiting for its answer."""
        self.process.stdin.write(json.dumps({"op": op, **arguments}) + "\n")
        self.process.stdin.flush()

    def finish(self, quiet=False):
        """The answer of the command that was started last."""
        line = self.process.stdout.readline()
        assert line, "the add-on's runner ended"
        answer = json.loads(line)
        if not quiet and (not answer["ok"] or answer["problems"]):
            raise ClientFailed(json.dumps(answer, indent=1))
        return answer

    def sync_account(self):
        """Runs the account's set-up and folder sync; answers the folders by their type's name."""
        answer = self.call("syncAccount")
        kinds = {"8": "Calendar", "13": "Calendar", "7": "Tasks", "15": "Tasks", "9": "Contacts", "14": "Contacts"}
        self.folders = {kinds[f["type"]]: f["serverID"] for f in answer["folders"] if f.get("type") in {"8", "7", "9"}}
        return answer

    def sync(self, kind):
        """Syncs one folder; answers its items by id."""
        answer = self.call("syncFolder", serverID=self.folders[kind])
        return {item["id"]: item for item in answer["items"]}

    def add(self, kind, item):
        self.call("add", serverID=self.folders[kind], item=item)

    def modify(self, kind, id, **changes):
        self.call("modify", serverID=self.folders[kind], id=id, changes=changes)

    def remove(self, kind, id):
        self.call("remove", serverID=self.folders[kind], id=id)

    def send(self, command, tree, wait=False):
        """A request written by the add-on's encoder; answers the decoded reply as the add-on reads it. With `wait`
        it is only sent, and `finish` gives the answer."""
        if wait:
            return self.start("send", command=command, tree=tree)
        return self.call("send", command=command, tree=tree)["data"]

    def search(self, query):
        return self.call("search", query=query)["results"]

    def close(self):
        self.process.stdin.close()
        assert self.process.wait(PATIENCE) == 0
