"""The ActiveSync add-on of a desktop mail program, its own protocol code run under Node.js on our stand-ins.

The add-on comes from the Debian package that `tools/install-packages` unpacks into build/packages/. Its
scripts run unchanged: `eas4tbsync/` holds only what stands in for the mail program around them.
"""
import pathlib

import addon_runner
from host import JO, PASSWORD, ROOT

ADDON = ROOT / "build/packages/webext-eas4tbsync/usr/share/webext/eas4tbsync@jobisoft.de.xpi"
CLIENT = pathlib.Path(__file__).with_name("eas4tbsync") / "client.js"


def unpack(folder):
    """The add-on's files in `folder`, from the packaged archive."""
    return addon_runner.unpack(ADDON, folder)


class Eas4TbSync(addon_runner.AddonProcess):
    """One account of the add-on. Every call answers the add-on's result, and fails on what it logged as a fault."""

    def __init__(self, addon, host, version, device_id="TbSync0001", user=JO, password=PASSWORD):
        super().__init__(CLIENT, addon)
        self.call("setup", url=host.url, user=user, password=password, version=version, deviceId=device_id)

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
