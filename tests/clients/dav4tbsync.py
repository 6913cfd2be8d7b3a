"""The CalDAV/CardDAV add-on of a desktop mail program, its own code run under Node.js on our stand-ins.

The add-on comes from the Debian package that `tools/install-packages` unpacks into build/packages/. Its scripts run
unchanged: `dav4tbsync/` holds only what stands in for the sync framework and the mail program around them, whose own
calendar and address-book code keeps each collection in step once the add-on has found and set it up.
"""
import pathlib

import addon_runner
from host import JO, PASSWORD, ROOT

ADDON = ROOT / "build/packages/webext-dav4tbsync/usr/share/webext/dav4tbsync@jobisoft.de.xpi"
CLIENT = pathlib.Path(__file__).with_name("dav4tbsync") / "client.js"


def unpack(folder):
    """The add-on's files in `folder`, from the packaged archive."""
    return addon_runner.unpack(ADDON, folder)


class Dav4TbSync(addon_runner.AddonProcess):
    """One account of the add-on. Every call answers its result, and fails on what the add-on or the mail program
    logged as a fault."""

    def __init__(self, addon, host, user=JO, password=PASSWORD, server=None):
        super().__init__(CLIENT, addon)
        base = server or host.url
        self.call("setup", calDavHost=base + "/.well-known/caldav" if server is None else base,
                  cardDavHost=base + "/.well-known/carddav" if server is None else base, user=user, password=password)

    def sync_account(self):
        """The folders that the add-on found, by name."""
        answer = self.call("syncAccount")
        self.folders = {folder["foldername"]: folder for folder in answer["folders"]}
        return self.folders

    def sync(self, name):
        """The mail program's copy of a folder's items after a sync, by UID."""
        answer = self.call("syncFolder", href=self.folders[name]["href"])
        return {item["uid"]: item for item in answer["items"]}

    def add(self, name, text):
        return self.call("add", href=self.folders[name]["href"], text=text)["result"]

    def modify(self, name, uid, text):
        return self.call("modify", href=self.folders[name]["href"], uid=uid, text=text)["result"]

    def remove(self, name, uid):
        return self.call("remove", href=self.folders[name]["href"], uid=uid)["result"]
