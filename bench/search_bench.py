"""Mailbox searches through the host, over folders of several sizes. A subject that matches spares reading the message,
so a query that only the bodies answer shows what the reading costs."""
import tempfile
import time
import uuid

from activesync import Device
from host import Host

QUERY = "<Store><Name>Mailbox</Name><Query><And><AirSync:CollectionId>Inbox</AirSync:CollectionId><FreeText>{}</FreeText>" \
        "</And></Query><Options><Range>0-9</Range></Options></Store>"


def fill(host, count):
    """As the server's delivery leaves messages, for the index to take up on its first reading."""
    inbox = host.mailbox() / "Inbox"
    for n in range(count):
        text = f"Subject: report {n}\r\nFrom: al@example.test\r\n\r\n" + "the quarterly figures\r\n" * 40
        (inbox / f"{uuid.uuid4().hex.upper()}.MAI").write_text(text)
    (inbox / "_index.xml").unlink(missing_ok=True)


def seconds_per_search(device, text, repeats=5):
    device.command("Search", QUERY.format(text))
    start = time.perf_counter()
    for _ in range(repeats):
        device.command("Search", QUERY.format(text))
    return (time.perf_counter() - start) / repeats


for count in (100, 1000, 5000):
    with tempfile.TemporaryDirectory() as folder, Host(folder) as host:
        fill(host, count)
        device = Device(host)
        device.folder_sync()
        by_subject = seconds_per_search(device, "report")
        by_body = seconds_per_search(device, "nowhere to be found")
        print(f"Search of {count:5} messages: {by_subject * 1000:8.1f} ms when subjects match, "
              f"{by_body * 1000:8.1f} ms reading every body")
