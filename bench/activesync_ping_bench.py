"""Parked Pings through the host: many devices wait on their Inboxes at once. Reports the host's memory and threads
while they wait, and how long after a change each waiting device of that mailbox is answered: after a delivery, which
the store announces, and after a message that another program leaves in the folder without a word, which only the
host's pass over all waits every five seconds finds. PING_BENCH_DEVICES sets the number of devices (10,000), spread
over PING_BENCH_MAILBOXES mailboxes (100); with BENCH_FIGURES naming a folder, the figures are left there as ping.json
for the aims of the whole run."""
import concurrent.futures
import os
import uuid
import random
import selectors
import socket
import time

from activesync import URL, WBXML, encode
from aims import leave_figures
from host import Host, basic

LOGS_OFF = {"Debug Enabled": 0, "Activity Log Enabled": 0, "W3C Logging Enabled": 0}
DEVICES = int(os.environ.get("PING_BENCH_DEVICES", "10000"))
MAILBOXES = int(os.environ.get("PING_BENCH_MAILBOXES", "100"))
PASS = 5  # seconds between the host's looks at the folders that Pings wait on
ROUNDS = 5  # changes of each kind, each to a mailbox of its own
MAIL = "From: al@example.test\r\nTo: {to}\r\nSubject: News {n}\r\nMessage-ID: <{n}@example.test>\r\n\r\nText\r\n"


def address(mailbox):
    return f"p{mailbox}@example.test"


def request(user, device, command, body):
    query = f"User={user}&DeviceId={device}&DeviceType=T&Cmd={command}"
    head = (f"POST {URL}?{query} HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: {basic(user)}\r\n"
            f"Content-Type: {WBXML}\r\nMS-ASProtocolVersion: 14.0\r\nContent-Length: {len(body)}\r\n\r\n")
    return head.encode() + body


def exchange(port, data):
    """One request on a connection of its own; the answer's status line."""
    with socket.create_connection(("127.0.0.1", port)) as connection:
        connection.sendall(data)
        answer = b""
        while b"\r\n\r\n" not in answer:
            chunk = connection.recv(65536)
            assert chunk, data[:200]
            answer += chunk
        return answer.split(b"\r\n", 1)[0]


def process_status(pid):
    fields = dict(line.split(":", 1) for line in open(f"/proc/{pid}/status"))
    return int(fields["VmRSS"].split()[0]) // 1024, int(fields["Threads"])


def main():
    import tempfile

    devices = [(address(n % MAILBOXES), f"D{n}") for n in range(DEVICES)]
    folder_sync = encode("FolderSync", "<SyncKey>0</SyncKey>")
    first_sync, second_sync = (
        encode("Sync", f"<Collections><Collection><SyncKey>{key}</SyncKey><CollectionId>Inbox</CollectionId>"
                       "</Collection></Collections>") for key in ("0", "01"))
    ping = encode("Ping", "<HeartbeatInterval>900</HeartbeatInterval>"
                          "<Folders><Folder><Id>Inbox</Id><Class>Email</Class></Folder></Folders>")
    room = str(DEVICES + 100)  # every phone parks a connection, and here all come from one address
    caps = ["--max-connections", room, "--max-connections-per-address", room]
    with tempfile.TemporaryDirectory() as folder, \
            Host(folder, mailboxes=[address(n) for n in range(MAILBOXES)], service=LOGS_OFF, options=caps) as host:
        def start_phone(phone):
            # As a phone starts: the folders, then the Inbox's first sync, which is empty.
            for command, body in [("FolderSync", folder_sync), ("Sync", first_sync), ("Sync", second_sync)]:
                assert b" 200 " in exchange(host.port, request(*phone, command, body))

        with concurrent.futures.ThreadPoolExecutor(8) as pool:
            list(pool.map(start_phone, devices))
        pid = host.process.pid
        rss_before, threads_before = process_status(pid)

        selector = selectors.DefaultSelector()
        waiting = {}
        answered = {}

        def park(user, device):
            connection = socket.create_connection(("127.0.0.1", host.port))
            connection.sendall(request(user, device, "Ping", ping))
            connection.setblocking(False)
            selector.register(connection, selectors.EVENT_READ, user)
            waiting[connection] = (user, device)

        def collect(seconds, done=lambda: False):
            """Takes in answers for `seconds`, or until `done`."""
            end = time.monotonic() + seconds
            while time.monotonic() < end and not done():
                for key, _ in selector.select(max(0.0, end - time.monotonic())):
                    if key.fileobj.recv(65536):
                        answered.setdefault(key.fileobj, time.monotonic())
                    selector.unregister(key.fileobj)

        for user, device in devices:
            park(user, device)
        collect(12)  # two passes: every Ping has been taken in
        rss, threads = process_status(pid)
        early = len(answered)
        print(f"{f'{DEVICES} Pings waiting':50}{rss:10} MB resident ({rss_before} before), {threads} threads "
              f"({threads_before} before), {early} answered early")

        def leave_unannounced(mailbox, n):
            """As a program of the mail server that writes into the folder and only flags it."""
            inbox = host.mailbox(address(mailbox)) / "Inbox"
            (inbox / f"{uuid.uuid4().hex.upper()}.MAI").write_text(MAIL.format(to=address(mailbox), n=n))
            (inbox / "_CHANGE.DTY").write_text("This file is a flag file that denotes that this folder has been changed")

        def answers_after(change, mailbox):
            """How long after the change each waiting device of the mailbox was answered, in milliseconds."""
            collect(random.uniform(0, PASS))  # a change comes at any point of the host's pass over the folders
            changed = time.monotonic()
            change(mailbox)
            mine = [connection for connection, user in waiting.items() if user[0] == address(mailbox)]
            collect(12, lambda: all(connection in answered for connection in mine))
            others = sum(1 for c, user in waiting.items() if user[0] != address(mailbox) and c in answered)
            assert others <= early + done[0] * (DEVICES // MAILBOXES), "a Ping was answered without a change"
            done[0] += 1
            return [(answered[c] - changed) * 1000 for c in mine if c in answered]

        done = [0]
        per_mailbox = DEVICES // MAILBOXES
        kinds = {
            "a delivery": lambda mailbox: host.deliver(MAIL.format(to=address(mailbox), n=mailbox), address(mailbox)),
            "an unannounced message": lambda mailbox: leave_unannounced(mailbox, mailbox),
        }
        figures = {}
        for round_start, (kind, change) in zip(range(0, 2 * ROUNDS, ROUNDS), kinds.items()):
            latencies = []
            for mailbox in range(round_start, min(round_start + ROUNDS, MAILBOXES)):
                latencies += answers_after(change, mailbox)
            slowest, median = max(latencies), sorted(latencies)[len(latencies) // 2]
            print(f"{f'answers after {kind}, {per_mailbox} devices each':50}"
                  f"{len(latencies):10} of {ROUNDS * per_mailbox}, slowest {slowest:.0f} ms, median {median:.0f} ms")
            figures[f"ActiveSync Ping answered after {kind}, slowest ms"] = {"Ombrelin": slowest}
        if DEVICES == 10000:
            figures["ActiveSync: 10,000 parked Pings, resident MB"] = {"Ombrelin": rss}
        leave_figures("ping.json", figures)
        for connection in waiting:
            connection.close()


if __name__ == "__main__":
    main()
