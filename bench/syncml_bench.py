"""Slow syncs of contacts through the host over raw SyncML: a device that sends all it holds, and one that receives
them all, in messages of the size that clients commonly state. The cost of a contact should not grow with the count."""
import tempfile
import time

from host import Host
from syncml import Device, alert, sync

CARD = ("card", "./contacts")
BATCH = 100  # contacts in one message from the client
MAX_MSG_SIZE = 60000


def add(number):
    card = f"BEGIN:VCARD\r\nVERSION:2.1\r\nN:Person;{number}\r\nFN:Person {number}\r\nTEL;CELL:+4412345{number:05}\r\n" \
           f"EMAIL;INTERNET:p{number}@example.test\r\nEND:VCARD\r\n"
    return f"<Add><CmdID>{{cmd}}</CmdID><Meta><Type xmlns='syncml:metinf'>text/x-vcard</Type></Meta><Item><Source>" \
           f"<LocURI>{number}</LocURI></Source><Data><![CDATA[{card}]]></Data></Item></Add>"


def send_all(host, count):
    device = Device(host, f"IMEI:send{count}").session()
    device.send(alert(201, *CARD, next_anchor="1"))
    for first in range(0, count, BATCH):
        last = first + BATCH >= count
        reply = device.send(sync(*CARD, "".join(add(n) for n in range(first, min(first + BATCH, count)))), final=last)
        assert reply.status == 200 and all(code == "201" for code in reply.codes("Add")), reply.body[:400]


def receive_all(host, count):
    device = Device(host, f"IMEI:receive{count}").session()
    device.send(alert(201, *CARD, next_anchor="1"), max_msg_size=MAX_MSG_SIZE)
    reply = device.send(sync(*CARD), max_msg_size=MAX_MSG_SIZE)
    received = 0
    while True:
        # The last item of a full message may go on in the next one.
        received += sum(add.find("Item/MoreData") is None for s in reply.commands("Sync") for add in s.findall("Add"))
        if reply.final:
            break
        more = "<Alert><CmdID>{cmd}</CmdID><Data>222</Data><Item><Target><LocURI>x</LocURI></Target></Item></Alert>"
        reply = device.send(more, max_msg_size=MAX_MSG_SIZE)
    assert received == count, (received, count)


def measure(count):
    with tempfile.TemporaryDirectory() as folder, Host(folder, service={"Debug Enabled": 0}) as host:
        started = time.perf_counter()
        send_all(host, count)
        sent = time.perf_counter() - started
        started = time.perf_counter()
        receive_all(host, count)
        received = time.perf_counter() - started
    for direction, seconds in [("to the server", sent), ("from the server", received)]:
        print(f"SyncML slow sync of {count:5} contacts {direction:16}{seconds * 1e6 / count:10.0f} µs a contact")


for size in (500, 5000):
    measure(size)
