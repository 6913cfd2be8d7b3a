"""Two hosts on one data folder under mixed writes, one of them killed at a random moment and started again: every
write that was answered with success is there, each folder lists what it holds, and each device goes on from its key.

OMBRELIN_KILLS sets the number of kills (the long form runs 200)."""
import http.client
import os
import random
import threading
import time
import urllib.parse
import xml.etree.ElementTree as ET
from xml.sax.saxutils import escape

import pytest

from activesync import Collection, Device, sync, sync_until_done
from host import INDEX_FORMS, JO, Host

KILLS = int(os.environ.get("OMBRELIN_KILLS", "4"))
FOLDERS = f"/tqhttpmail/data/{JO}/folders/"
DAV = "{DAV:}"
MAIL = "From: al@example.test\r\nTo: jo@example.test\r\nSubject: {subject}\r\n\r\nText of {subject}\r\n"
FAILURES = (OSError, http.client.HTTPException)  # a request to a host that dies under it
FILE_WRITERS = 4  # on each host, into one folder, so that uploads wait for its lock together


def contact(file_as):
    return f"<Contacts:FileAs>{file_as}</Contacts:FileAs><Contacts:FirstName>Ada</Contacts:FirstName>"


class Attempts:
    """What was sent to one place, in order, and which of it was answered with success."""

    def __init__(self):
        self.sent = []
        self.last_acknowledged = None

    def send(self, value):
        self.sent.append(value)

    def acknowledge(self):
        self.last_acknowledged = len(self.sent) - 1

    def allowed(self):
        """What the place may hold now: what was last acknowledged, or anything sent after it."""
        return None if self.last_acknowledged is None else self.sent[self.last_acknowledged:]


class Keys(Collection):
    """A collection of which the device keeps only its key and the answers to its commands."""

    def apply(self, element):
        status = element.findtext("Status")
        self.key = "0" if status == "3" else element.findtext("SyncKey", self.key)
        for response in element.find("Responses") or []:
            self.statuses.append((response.tag, response.findtext("Status")))
            if response.tag == "Add" and response.findtext("Status") == "1":
                self.added[response.findtext("ClientId")] = response.findtext("ServerId")
        return status


class Phone:
    """A device that keeps its commands when an answer is lost, and sends them again with the same key."""

    def __init__(self, host, name):
        self.device = Device(host, name)
        self.device.folder_sync()
        self.contacts = Keys("Contacts")
        sync(self.device, self.contacts)
        self.pending = []  # (command text, ClientId or ServerId, FileAs)
        self.items = {}  # ServerId of an own Add -> Attempts of its FileAs
        self.count = 0

    def step(self, rng, label):
        if not self.pending and self.contacts.key != "0":
            if self.items and rng.random() < 0.4:
                server_id = rng.choice(sorted(self.items))
                data = f"{label} {self.device.device_id}"
                command = f"<Change><ServerId>{server_id}</ServerId><ApplicationData>{contact(data)}</ApplicationData></Change>"
                self.items[server_id].send(data)
                self.pending = [(command, server_id, data)]
            else:
                self.count += 1
                client_id = f"{self.device.device_id}-{self.count}"
                data = f"{label} {client_id}"
                self.pending = [(f"<Add><ClientId>{client_id}</ClientId><ApplicationData>{contact(data)}</ApplicationData></Add>",
                                 client_id, data)]
        self.send()

    def send(self):
        key, statuses = self.contacts.key, len(self.contacts.statuses)
        try:
            sync(self.device, self.contacts, commands={self.contacts: "".join(command for command, _, _ in self.pending)})
        except FAILURES:
            self.contacts.key = key
            return
        if self.contacts.key == "0":  # refused: it starts over, and its commands are dropped
            self.pending = []
            return
        for (command, id, data), (tag, status) in zip(self.pending, self.contacts.statuses[statuses:]):
            if tag == "Change" and status == "7":  # a conflict, when the change landed but its answer was lost
                continue
            assert status == "1", (tag, status)
            if tag == "Add":
                server_id = self.contacts.added[id]
                self.items.setdefault(server_id, Attempts())
                if not self.items[server_id].sent:
                    self.items[server_id].send(data)
                self.items[server_id].acknowledge()
            else:
                self.items[id].acknowledge()
        self.pending = []


class Reader:
    """A device that only reads, between the rounds: whatever a host went through, it hears of each change once."""

    def __init__(self, host, name):
        self.device = Device(host, name)
        self.device.folder_sync()
        self.contacts = Collection("Contacts")

    def catch_up(self):
        sync_until_done(self.device, self.contacts)
        assert self.contacts.key != "0", "the device had to start again"


class Load:
    """Mixed writes from threads, to both hosts, until `stop` is set."""

    def __init__(self, hosts, rng):
        self.hosts = hosts
        self.rng = rng
        self.files = {}  # path -> Attempts
        self.delivered = set()  # acknowledged subjects
        self.delivery_count = 0
        self.moved = set()  # names of messages that MOVE took to Deleted Items
        self.phones = [Phone(host, f"P{n}") for n, host in enumerate(hosts)]
        self.readers = [Reader(host, f"R{n}") for n, host in enumerate(hosts)]
        self.round = 0

    def put_files(self, host, prefix, stop):
        step = 0
        while not stop.is_set():
            step += 1
            path = f"/MyFiles/{prefix}-{self.rng.randrange(4)}.txt"
            content = f"{path} in round {self.round}, step {step}\n" * self.rng.randint(1, 300)
            attempts = self.files.setdefault(path, Attempts())
            attempts.send(content)
            try:
                if host.request("PUT", path, content).status in (201, 204):
                    attempts.acknowledge()
            except FAILURES:
                pass

    def deliver(self, stop):
        while not stop.is_set():
            self.delivery_count += 1
            subject = f"Mail {self.delivery_count}"
            if self.hosts[0].admin("deliver", JO, input=MAIL.format(subject=subject).encode(), check=False).returncode == 0:
                self.delivered.add(subject)

    def move(self, stop):
        while not stop.is_set():
            host = self.rng.choice(self.hosts)
            try:
                listed = listing(host, "Inbox")
                if not listed:
                    continue
                name = self.rng.choice(sorted(listed))
                destination = {"Destination": f"http://127.0.0.1:{host.port}{FOLDERS}Deleted%20Items/"}
                if host.request("MOVE", FOLDERS + "Inbox/" + name, headers=destination).status == 201:
                    self.moved.add(name)
            except FAILURES:
                pass

    def sync(self, phone, stop):
        while not stop.is_set():
            phone.step(self.rng, f"round {self.round}")

    def run(self, seconds, kill):
        """Runs the writers, kills a host `seconds` in, and lets the others go on a moment longer."""
        self.round += 1
        stop = threading.Event()
        workers = [*[lambda host=host, prefix=f"{name}{n}": self.put_files(host, prefix, stop)
                     for host, name in zip(self.hosts, "ab") for n in range(FILE_WRITERS)],
                   lambda: self.deliver(stop), lambda: self.move(stop),
                   *[lambda phone=phone: self.sync(phone, stop) for phone in self.phones]]
        errors = []

        def guarded(work):
            try:
                work()
            except BaseException as error:  # noqa: B036 - handed to the test's thread
                errors.append(error)
                stop.set()

        threads = [threading.Thread(target=guarded, args=(work,)) for work in workers]
        for thread in threads:
            thread.start()
        time.sleep(seconds)
        kill.kill()
        time.sleep(0.05)
        stop.set()
        for thread in threads:
            thread.join()
        if errors:
            raise errors[0]


def listing(host, folder):
    """The names of the messages that HTTPMail lists in a folder."""
    body = ('<?xml version="1.0"?><D:propfind xmlns:D="DAV:" xmlns:m="urn:schemas:mailheader:">'
            "<D:prop><m:subject/></D:prop></D:propfind>")
    answer = host.request("PROPFIND", FOLDERS + urllib.parse.quote(folder) + "/", body, {"Depth": "1"})
    assert answer.status == 207, answer.status
    hrefs = [response.findtext(DAV + "href") for response in ET.fromstring(answer.body).iter(DAV + "response")]
    return {href.rsplit("/", 1)[1] for href in hrefs if not href.endswith("/")}


def subjects(host, folder):
    """Subject -> file names of the messages on disk."""
    found = {}
    for file in (host.mailbox() / folder).glob("*.MAI"):
        subject = next(line for line in file.read_text(errors="replace").splitlines() if line.startswith("Subject: "))
        found.setdefault(subject.removeprefix("Subject: "), []).append(file.name)
    return found


def check(load):
    hosts, first = load.hosts, load.hosts[0]
    for path, attempts in load.files.items():
        if allowed := attempts.allowed():
            answer = first.request("GET", path)
            assert answer.status == 200 and answer.text in allowed, (path, answer.status)

    folders = {folder: subjects(first, folder) for folder in ("Inbox", "Deleted Items")}
    for subject in load.delivered:
        assert sum(len(found.get(subject, [])) for found in folders.values()) == 1, subject
    for folder in folders:
        on_disk = {name for names in folders[folder].values() for name in names}
        for host in hosts:
            assert listing(host, folder) == on_disk, (folder, host.port)
    assert load.moved <= {name for names in folders["Deleted Items"].values() for name in names}

    # Each device sends again what it has not heard back of.
    for phone in load.phones:
        while phone.pending:
            phone.send()
    # A card keeps a device's file-as text apart from the name that it shows.
    names = {}
    for file in (first.mailbox() / "Contacts").glob("*.VCF"):
        name = next(line for line in file.read_text(errors="replace").splitlines() if line.startswith("SORT-STRING:"))
        names[file.name] = name.removeprefix("SORT-STRING:")
    for phone in load.phones:
        for server_id, attempts in phone.items.items():
            assert names.get(server_id) in attempts.allowed(), server_id
    for reader in load.readers:
        reader.catch_up()
        assert {id: item.findtext("FileAs") for id, item in reader.contacts.items.items()} == names


@pytest.mark.parametrize("form", INDEX_FORMS)
def test_nothing_answered_with_success_is_lost_when_a_host_is_killed(tmp_path, form):
    rng = random.Random(int(os.environ.get("OMBRELIN_KILL_SEED", "7")))
    with (Host(tmp_path, settings=INDEX_FORMS[form], service={"File Root Enabled": 1}) as first,
          Host(tmp_path, mailboxes=()) as second):
        first.deliver(MAIL.format(subject="Mail 0"))
        load = Load([first, second], rng)
        for _ in range(KILLS):
            victim = rng.choice(load.hosts)
            load.run(rng.uniform(0.2, 0.8), victim)
            victim.start()
            check(load)
        assert load.delivered and load.moved and any(attempts.allowed() for attempts in load.files.values())
        assert all(phone.items for phone in load.phones)
