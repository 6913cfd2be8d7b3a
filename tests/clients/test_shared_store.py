"""Two hosts on one store: each on its own FUSE mount of one replicated GlusterFS volume, as a site that has outgrown
one machine runs them. Whatever one host was told it stored, the other serves; no folder that exists is answered with
409 or an empty listing; and both list the same."""
import concurrent.futures
import re
import threading
import time
import uuid
import xml.etree.ElementTree as ET

import pytest

import gluster
from activesync import Collection, Device, sync_until_done
from host import JO, Host

DAV = "{DAV:}"
CALENDAR = f"/dav/calendars/user/{JO}/Calendar/"
FILES = "/MyFiles/"
HTTPMAIL = f"/tqhttpmail/data/{JO}/folders/"

# One volume at a time: its glusterd needs the one management port.
pytestmark = [pytest.mark.skipif(gluster.missing() is not None, reason=str(gluster.missing())),
              pytest.mark.xdist_group("gluster")]


@pytest.fixture(scope="module")
def volume(tmp_path_factory):
    with gluster.GlusterVolume(tmp_path_factory.mktemp("gluster")) as volume:
        yield volume


@pytest.fixture
def pair(volume, request):
    """Host A makes the data folder on its mount; host B serves the same folder through the other mount."""
    name = re.sub(r"\W", "-", request.node.name)
    folders = [mount / name for mount in volume.mounts]
    folders[0].mkdir()
    a = Host(folders[0])
    b = Host(folders[1], mailboxes=())
    with a, b:
        yield a, b


def event(uid, summary="x"):
    return (f"BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:{uid}\r\n"
            f"DTSTAMP:20260101T000000Z\r\nDTSTART:20260101T100000Z\r\nDTEND:20260101T110000Z\r\n"
            f"SUMMARY:{summary}\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")


def put_event(host, uid, summary="x", headers=None):
    return host.request("PUT", f"{CALENDAR}{uid}.ics", event(uid, summary),
                        {"Content-Type": "text/calendar"} | (headers or {}))


def listing(host, collection):
    """The hrefs below the collection, or the status when the answer is no listing."""
    answer = host.request("PROPFIND", collection, headers={"Depth": "1"})
    if answer.status != 207:
        return answer.status
    hrefs = {response.findtext(DAV + "href") for response in ET.fromstring(answer.body).iter(DAV + "response")}
    return {href for href in hrefs if href.rstrip("/") != collection.rstrip("/")}


def test_new_names_are_made_on_the_volume(pair):
    """Making the data folder, a mailbox and a delivered message needs names that replace none."""
    a, b = pair
    a.deliver("Subject: first\r\n\r\nbody\r\n")
    assert len(list((a.mailbox() / "Inbox").glob("*.MAI"))) == 1
    assert b.admin("add-mailbox", JO, input=b"x", check=False).returncode != 0  # taken, whichever host asks
    assert b.request("MKCOL", f"{HTTPMAIL}Drafts/").status == 201
    assert a.request("POST", f"{HTTPMAIL}Drafts/", "Subject: draft\r\n\r\nx").status == 201
    assert len(list((a.mailbox() / "Drafts").glob("*.MAI"))) == 1


def test_what_one_host_stores_the_other_serves(pair):
    a, b = pair
    assert a.request("PUT", FILES + "note.txt", b"from a").status == 201
    assert b.request("GET", FILES + "note.txt").body == b"from a"
    assert b.request("PUT", FILES + "note.txt", b"from b").status in (201, 204)
    assert a.request("GET", FILES + "note.txt").body == b"from b"

    uids = [uuid.uuid4().hex for _ in range(3)]
    for index, uid in enumerate(uids):
        assert put_event((a, b)[index % 2], uid).status == 201
    expected = {f"{CALENDAR}{uid}.ics" for uid in uids}
    for when in ("at once", "after a second"):
        assert listing(a, CALENDAR) == listing(b, CALENDAR) == expected, when
        time.sleep(1)


def test_a_folder_made_by_one_host_is_found_by_the_other_in_any_case(pair):
    """The names of a large directory that one host keeps must follow what the other host does to it."""
    a, b = pair
    area = a.file_area()
    area.mkdir(parents=True, exist_ok=True)
    for index in range(300):
        (area / f"filler-{index:03}.bin").write_bytes(b"")
    assert b.request("PROPFIND", FILES + "LETTERS/", headers={"Depth": "0"}).status == 404
    assert a.request("MKCOL", FILES + "Letters/").status == 201
    assert b.request("PUT", FILES + "LETTERS/one.txt", b"1").status == 201
    assert a.request("GET", FILES + "letters/one.txt").body == b"1"
    assert {href.lower() for href in listing(b, FILES + "letters/")} == {FILES.lower() + "letters/one.txt"}


def test_calendar_edits_with_if_match_across_hosts(pair):
    a, b = pair
    uid = uuid.uuid4().hex
    assert put_event(a, uid, "first").status == 201
    tag = b.request("GET", f"{CALENDAR}{uid}.ics").headers["ETag"]
    assert tag
    assert put_event(b, uid, "second", {"If-Match": tag}).status in (201, 204)
    # The tag that B's edit replaced is stale through either host.
    assert put_event(a, uid, "third", {"If-Match": tag}).status == 412
    new_tag = a.request("GET", f"{CALENDAR}{uid}.ics").headers["ETag"]
    assert new_tag != tag
    assert put_event(a, uid, "third", {"If-Match": new_tag}).status in (201, 204)
    assert "SUMMARY:third" in b.request("GET", f"{CALENDAR}{uid}.ics").text


def test_delivery_through_one_host_syncs_through_the_other(pair):
    a, b = pair
    device = Device(b)
    device.folder_sync()
    inbox = Collection("Inbox")
    sync_until_done(device, inbox)
    assert inbox.items == {}
    a.deliver("Subject: across\r\n\r\nbody\r\n")
    sync_until_done(device, inbox)
    assert [item.findtext("Subject") for item in inbox.items.values()] == ["across"]


class Writers:
    """Writers that PUT new events through both hosts, keeping what each answer acknowledged."""

    def __init__(self, hosts, count):
        self.hosts = hosts
        self.count = count
        self.acknowledged = set()
        self.statuses = []
        self.lock = threading.Lock()

    def run(self, puts_each):
        def write(index):
            host = self.hosts[index % len(self.hosts)]
            for _ in range(puts_each):
                uid = uuid.uuid4().hex
                try:
                    status = put_event(host, uid).status
                except OSError:
                    status = None  # the host went away: nothing was acknowledged
                with self.lock:
                    self.statuses.append(status)
                    if status in (201, 204):
                        self.acknowledged.add(f"{CALENDAR}{uid}.ics")

        with concurrent.futures.ThreadPoolExecutor(self.count) as pool:
            list(pool.map(write, range(self.count)))


def test_sixteen_writers_on_two_hosts(pair):
    a, b = pair
    writers = Writers((a, b), 16)
    writers.run(puts_each=2)
    assert not [status for status in writers.statuses if status not in (201, 503)], writers.statuses
    assert writers.acknowledged
    listed_a, listed_b = listing(a, CALENDAR), listing(b, CALENDAR)
    assert listed_a == listed_b
    assert writers.acknowledged <= listed_a


def test_a_host_killed_during_the_writes_loses_nothing_acknowledged(pair):
    a, b = pair
    writers = Writers((a, b), 8)
    thread = threading.Thread(target=writers.run, args=(4,))
    thread.start()
    time.sleep(1.5)
    b.kill()
    thread.join()
    b.start()
    listed_a, listed_b = listing(a, CALENDAR), listing(b, CALENDAR)
    assert listed_a == listed_b
    assert writers.acknowledged <= listed_a
    assert set(writers.statuses) <= {201, 503, None}  # None: the connection died with the host
