"""A device whose answer was lost sends its Sync again with the same key: whether the host died meanwhile, or the
device went on through another host on the same data folder, it gets that answer again or one that leaves it where the
store is. It never has to start over, and it never holds what the store deleted.

OMBRELIN_KILLS sets the number of kills of the long run."""
import http.client
import os
import random
import threading
import time

import pytest

from activesync import Collection, Device, decode, encode, sync, sync_body, sync_until_done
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


def test_the_answer_to_a_sync_outlives_the_wait_that_follows_it(tmp_path):
    """A device that goes on to wait lets go of what it was sent, and a Sync asked again after the wait is answered
    from what the disk keeps: the same answer, and one item for the device's Add."""
    with Host(tmp_path) as host:
        phone, contacts = Device(host, "P1"), Collection("Contacts")
        phone.folder_sync()
        put(host, "Ann")
        sync_until_done(phone, contacts)
        for name in ("Bo", "Cy", "Di"):
            put(host, name)
        body = encode("Sync", f"<Collections>{request(contacts, add('c1', 'Gil'))}</Collections>")
        lost = phone.send("Sync", body)
        assert lost.status == 200

        woken = []
        ping = f"<HeartbeatInterval>300</HeartbeatInterval><Folders><Folder><Id>{contacts.id}</Id><Class>Contacts</Class></Folder></Folders>"
        waiting = threading.Thread(target=lambda: woken.append(phone.command("Ping", ping)))
        waiting.start()
        time.sleep(1)  # long enough for the Ping to find nothing and wait
        put(host, "Eve")
        waiting.join(30)
        assert [answer.findtext("Status") for answer in woken] == ["2"]

        again = phone.send("Sync", body)
        assert again.status == 200 and again.body == lost.body
        sync(phone, contacts, window=2, commands={contacts: add("c1", "Gil")})
        assert contacts.statuses == [("Add", "1")]
        sync_until_done(phone, contacts)
        assert stored(host) == ["Ann", "Bo", "Cy", "Di", "Eve", "Gil"]
        assert names(contacts) == ["Ann", "Bo", "Cy", "Di", "Eve"]


def test_an_item_gone_before_a_lost_answer_is_sent_again_comes_back_as_new(tmp_path):
    with Host(tmp_path) as host:
        phone, contacts = Device(host, "P1"), Collection("Contacts")
        put(host, "Ann")
        sync_until_done(phone, contacts)
        put(host, "Bo")
        body = encode("Sync", f"<Collections>{request(contacts)}</Collections>")
        lost = phone.send("Sync", body)
        assert lost.status == 200 and b"Bo" in lost.body
        host.kill()
        host.start()
        delete(host, "Bo")
        # Sent again from what the disk kept, without the card that has gone since.
        again = decode(phone.send("Sync", body).body)
        contacts.apply(again.find("Collections/Collection"))
        assert names(contacts) == ["Ann"]
        put(host, "Bo")
        sync_until_done(phone, contacts)
        assert names(contacts) == ["Ann", "Bo"]


def test_a_waiting_syncs_answer_outlives_the_host_that_gave_it(tmp_path):
    with Host(tmp_path) as host:
        phone, contacts = Device(host, "P1"), Collection("Contacts")
        phone.folder_sync()
        sync_until_done(phone, contacts)
        body = encode("Sync", sync_body([request(contacts)], wait=1))
        answers = []
        waiting = threading.Thread(target=lambda: answers.append(phone.send("Sync", body)))
        waiting.start()
        time.sleep(0.5)  # long enough for the Sync to find nothing and wait
        put(host, "Ann")
        waiting.join()
        [lost] = answers
        assert lost.status == 200 and b"Ann" in lost.body
        host.kill()
        host.start()
        again = phone.send("Sync", body)
        assert again.status == 200 and again.body == lost.body


def synced(device, collection, commands=""):
    """One Sync that must succeed for the collection."""
    answer = sync(device, collection, window=2, commands={collection: commands})
    for element in answer.findall("Collections/Collection") if answer is not None else []:
        assert element.findtext("Status") == "1", (element.findtext("Status"), collection.key)
    return answer


def test_a_device_keeps_its_key_as_it_goes_between_two_hosts_on_one_data_folder(tmp_path):
    rng = random.Random(5)
    with Host(tmp_path) as first, Host(tmp_path, mailboxes=()) as second:
        hosts = [first, second]
        phones = [Device(host, "P1") for host in hosts]  # one device, through either host
        contacts = Collection("Contacts")
        put(first, "Ann")
        sync_until_done(phones[1], contacts)
        sync_until_done(phones[0], contacts)
        # The folder key too: each host has the device in memory, and the other moves it on.
        for phone, other in (phones, phones[::-1]) * 2:
            phone.folder_key = other.folder_key
            phone.folder_sync()
            phone.create_folder(f"Made through {phone.host.port} {phone.folder_key}")
        for step in range(16):
            name = f"C{rng.randrange(6)}"
            (put if rng.random() < 0.7 else delete)(rng.choice(hosts), name)
            synced(rng.choice(phones), contacts)
        # What one host sends, the other knows to be on the device when the device adds something through it.
        put(first, "Sent")
        synced(phones[0], contacts)
        synced(phones[1], contacts, add("c1", "Own"))
        assert contacts.statuses[-1] == ("Add", "1")
        # An answer from one host is lost, and the device asks the other.
        put(first, "Lost")
        body = encode("Sync", f"<Collections>{request(contacts)}</Collections>")
        assert phones[0].send("Sync", body).status == 200
        synced(phones[1], contacts)
        while synced(phones[0], contacts) is not None:
            pass
        assert sorted(names(contacts) + ["Own"]) == stored(second) == stored(first)


def test_a_list_written_whole_outlives_the_supplements_that_its_writer_could_not_delete(tmp_path):
    # As when the host dies between writing what the device holds and deleting the smaller files of changes beside it.
    with Host(tmp_path, faults=True) as host:
        phone, contacts = Device(host, "P1"), Collection("Contacts")
        for name in ("Ann", "Bo", "Cy"):
            put(host, name)
        sync_until_done(phone, contacts)
        put(host, "Di")
        synced(phone, contacts)
        delete(host, "Di")
        with host.failing(("remove", "disk-full", "_index.xml.1")):
            synced(phone, contacts)
        assert names(contacts) == ["Ann", "Bo", "Cy"]
        put(host, "Di")
        sync_until_done(phone, contacts)
        assert names(contacts) == stored(host) == ["Ann", "Bo", "Cy", "Di"]


@pytest.mark.parametrize("asks_again", ["the same host", "the other host"])
def test_a_device_that_syncs_while_its_host_is_killed_hears_of_every_change_once(tmp_path, asks_again):
    rng = random.Random(int(os.environ.get("OMBRELIN_KILL_SEED", "11")))
    with Host(tmp_path) as victim, Host(tmp_path, mailboxes=()) as writer:
        phone, contacts = Device(victim, "P1"), Collection("Contacts")
        # The same device, through the host that lives.
        elsewhere = Device(writer, "P1") if asks_again == "the other host" else None
        own = {}  # the device's own items: ClientId -> FileAs
        sync_until_done(phone, contacts)
        stop = threading.Event()

        def write():
            # Another client goes on changing the folder through the host that lives.
            for n in range(10 ** 6):
                if stop.is_set():
                    return
                (put if n % 3 else delete)(writer, f"W{(n * 7) % 11}")

        thread = threading.Thread(target=write)
        thread.start()
        try:
            for kill in range(KILLS):
                killer = threading.Timer(rng.uniform(0.05, 0.4), victim.kill)
                killer.start()
                commands = ""
                while True:
                    if not commands and rng.random() < 0.3:
                        client_id = f"c{len(own)}"
                        own[client_id] = f"Phone {len(own)}"
                        commands = add(client_id, own[client_id])
                    try:
                        synced(phone, contacts, commands)
                    except FAILURES:
                        break  # the same request goes again, once the host is back
                    commands = ""
                killer.join()
                if elsewhere:
                    synced(elsewhere, contacts, commands)
                    victim.start()
                else:
                    victim.start()
                    synced(phone, contacts, commands)
        finally:
            stop.set()
            thread.join()
        while synced(phone, contacts) is not None:
            pass
        assert sorted(contacts.added) == sorted(own)
        held = names(contacts) + list(own.values())
        assert sorted(held) == stored(writer)
        assert sorted(set(held)) == sorted(held), "an Add was made twice"
