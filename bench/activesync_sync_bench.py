"""Sync through the host: a first sync of a large Inbox in windows of 100, and a Sync that has nothing to report. Only
the time that the host takes to answer is counted, not the client's encoding. With BENCH_FIGURES naming a folder, the
window's cost at each size is left there for the run's aims (aims.py)."""
import statistics
import tempfile
import time

from activesync import Collection, Device, decode, encode, sync, sync_body
from aims import leave_figures
from host import Host

LOGS_OFF = {"Debug Enabled": 0, "Activity Log Enabled": 0, "W3C Logging Enabled": 0}
MAIL = "From: al@example.test\r\nTo: jo@example.test\r\nSubject: Message {n}\r\nMessage-ID: <{n}@example.test>\r\n\r\nText {n}\r\n"


def fill(host, count):
    """As a delivery agent leaves messages: files, and the folder flagged."""
    inbox = host.mailbox() / "Inbox"
    for n in range(count):
        (inbox / f"{n:032X}.MAI").write_text(MAIL.format(n=n))
    (inbox / "_CHANGE.DTY").touch()


def timed_sync(device, collection, window=None):
    """The answer's root, and the seconds that the host took."""
    body = encode("Sync", sync_body([collection.request(window=window)]))
    start = time.perf_counter()
    answer = device.send("Sync", body)
    elapsed = time.perf_counter() - start
    assert answer.status == 200
    root = decode(answer.body)
    if root is not None:
        collection.apply(root.find("Collections/Collection"))
    return root, elapsed


WINDOW = "ActiveSync first sync, one window of 100 in {count:,} messages"


def measure(count):
    with tempfile.TemporaryDirectory() as folder, Host(folder, service=LOGS_OFF) as host:
        fill(host, count)
        device = Device(host)
        device.folder_sync()
        inbox = Collection("Inbox")
        sync(device, inbox)
        # The estimate builds the index, outside the measurement.
        device.command("GetItemEstimate", "<Collections><Collection><AirSync:SyncKey>01</AirSync:SyncKey><CollectionId>Inbox</CollectionId></Collection></Collections>")
        windows = []
        while True:
            root, elapsed = timed_sync(device, inbox, window=100)
            windows.append(elapsed)
            if root.find("Collections/Collection/MoreAvailable") is None:
                break
        assert len(inbox.items) == count
        # The median, as other work on the machine can stall any one window.
        window = statistics.median(windows) * 1000
        print(f"{f'first sync of {count} messages, windows of 100':50}{count / sum(windows):10.0f} messages a second")
        print(f"{f'one window of 100 of {count} messages, median':50}{window:10.2f} ms")

        rounds = 200
        body = encode("Sync", sync_body([inbox.request()]))
        start = time.perf_counter()
        for _ in range(rounds):
            assert device.send("Sync", body).body == b""
        print(f"{f'Sync without news, {count} messages':50}{(time.perf_counter() - start) / rounds * 1000:10.2f} ms")
        return {WINDOW.format(count=count): {"Ombrelin": window}}


leave_figures("activesync_sync.json", measure(1000) | measure(10000))
