"""A device whose answer was lost sends its Sync again with the same key: whether the host died meanwhile, or the
device went on through another host on the same data folder, it gets that answer again or one that leaves it where the
store is. It never has to start over, and it never holds what the store deleted.

OMBRELIN_KILLS sets the number of kills of the long run."""
import http.client
import os
import random
import threading
import time

from activesync import Collection, Device, encode, sync, sync_until_done
from host import JO, Host

KILLS = int(os.environ.get("OMBRELIN_KILLS", "12"))
CONTACTS = f"/dav/addressbooks/user/{JO}/Contacts/"
FAILURES = (OSError, http.client.HTTPException)  # a request to a host that dies under it


def card(name):
    return f"BEGIN:VCARD\r\nVERSION:3.0\r\nUID:{name}\r\nN:{name};Ada;;;\r\nFN:{name}\r\nEND:VCARD\r\n"


def put(host, name):
    assert host.request("PUT", f"{CONTACTS}{name}.vcf", card(name)).status in (201, 204)


def delete(host, name):
    assert host.request("DELETE", f"{CONTACTS}{name}.vcf").status in (204, 404)


def add(client_id, name):
    return (f"<Add><ClientId>{client_id}</ClientId><ApplicationData><Contacts:FileAs>{name}</Contacts:FileAs>"
            "</ApplicationData></Add>")


def names(collection):
    return sorted(data.findtext("FileAs") for data in collection.items.values())


def stored(host):
    """What a new device reads of the folder."""
    fresh = Collection("Contacts")
    sync_until_done(Device(host, f"N{time.monotonic_ns()}"), fresh)
    return names(fresh)


def request(collection, commands="", window=2):
    return collection.request(window=window, commands=commands)


def test_the_answer_to_a_sync_outlives_the_host_that_gave_it(tmp_path):
    with Host(tmp_path) as host:
        phone, contacts = Device(host, "P1"), Collection("Contacts")
        for name in ("Ann", "Bo", "Cy"):
            put(host, name)
        sync_until_done(phone, contacts)
        for name in ("Di", "Ed", "Flo"):
            put(host, name)
        delete(host, "Bo")

        # The first answer never arrives, and the host dies before the device asks again.
        body = f"<Collections>{request(contacts, add('c1', 'Gil'))}</Collections>"
        lost = phone.send("Sync", encode("Sync", body))
        assert lost.status == 200
        host.kill()
        host.start()
        again = phone.send("Sync", encode("Sync", body))
        assert again.status == 200 and again.body == lost.body

        # And again, once more after a restart: the answer is the same, and the device's Add made one item.
        host.kill()
        host.start()
        sync(phone, contacts, window=2, commands={contacts: add("c1", "Gil")})
        assert contacts.statuses == [("Add", "1")] and contacts.key != "0"
        sync_until_done(phone, contacts)
        assert names(contacts) == [name for name in stored(host) if name != "Gil"]
        assert stored(host) == ["Ann", "Cy", "Di", "Ed", "Flo", "Gil"]
