"""A real ombrelin-host on a free port with a data folder of its own, for client tests and benchmarks."""
import base64
import contextlib
import dataclasses
import http.client
import json
import os
import pathlib
import random
import re
import socket
import sqlite3
import subprocess
import time
import tomllib

ROOT = pathlib.Path(__file__).resolve().parents[2]
BUILD = pathlib.Path(os.environ.get("OMBRELIN_BUILD", ROOT / "build/check")).resolve()

JO = "jo@example.test"
PASSWORD = "correct-horse-7"
PATIENCE = 120  # seconds; only ever reached when something is wrong


@dataclasses.dataclass
class Answer:
    status: int
    reason: str
    headers: http.client.HTTPMessage
    body: bytes

    @property
    def text(self):
        return self.body.decode()


def basic(user, password=PASSWORD):
    """The value of an Authorization header."""
    return "Basic " + base64.b64encode(f"{user}:{password}".encode()).decode()


def wait_for(condition, patience=PATIENCE):
    """Returns the condition's first true result."""
    deadline = time.monotonic() + patience
    while not (result := condition()):
        assert time.monotonic() < deadline, "the condition never held"
        time.sleep(0.01)
    return result


def _merge(settings, changes):
    for name, value in changes.items():
        name = next((known for known in settings if known.lower() == name.lower()), name)
        if value is None:
            settings.pop(name, None)
        elif isinstance(value, dict):
            _merge(settings.setdefault(name, {}), value)
        else:
            settings[name] = value


def _toml(table, path=()):
    lines = ["[" + ".".join(map(json.dumps, path)) + "]"] if path else []
    lines += [f"{json.dumps(name)} = {json.dumps(value)}" for name, value in table.items() if not isinstance(value, dict)]
    lines += [_toml(value, (*path, name)) for name, value in table.items() if isinstance(value, dict)]
    return "\n".join(lines) + "\n"


# Each form of the folder indexes, as settings: a new data folder has the streamed one.
INDEX_FORMS = {
    "dom": {"Use XML Stream Index Serialisation": 0, "Use XML Stream Index Deserialisation": 0},
    "streamed": {"Use XML Stream Index Serialisation": 1, "Use XML Stream Index Deserialisation": 1},
}


# Ports that no outgoing connection is given: the system's ephemeral ports start at 32768.
LISTENING_PORTS = range(20000, 32768)


def free_listening_port():
    while True:
        port = random.choice(LISTENING_PORTS)
        with socket.socket() as probe:
            try:
                probe.bind(("127.0.0.1", port))
            except OSError:
                continue
        return port


class Host:
    """Makes `folder`/data as `ombrelin-admin init` does, unless it is there: two hosts can share one folder."""

    def __init__(self, folder, mailboxes=(JO,), settings=None, service=None, options=(), env=None, faults=False):
        """With `faults`, the host takes its rules from `failing`."""
        self.data = pathlib.Path(folder) / "data"
        self.options = list(options)
        self.faults = pathlib.Path(folder) / f"faults-{id(self)}"
        self.env = ({"OMBRELIN_FILE_FAULTS": str(self.faults)} if faults else {}) | (env or {})
        self.port = 0
        self.process = None
        self._output = pathlib.Path(folder) / f"host-{id(self)}.out"
        self.admin("init")
        self.configure(settings, service)
        for address in mailboxes:
            self.add_mailbox(address)

    def configure(self, settings=None, service=None):
        """Changes settings.toml: `settings` from the top (a dict is a table, None removes), `service` in Services.HTTPMail."""
        file = self.data / "settings.toml"
        current = tomllib.loads(file.read_text())
        _merge(current, settings or {})
        _merge(current, {"Services": {"HTTPMail": service or {}}})
        file.write_text(_toml(current))

    def admin(self, *arguments, input=b"", check=True):
        command = [BUILD / "bin/ombrelin-admin", "--data", self.data, *arguments]
        result = subprocess.run(command, input=input, capture_output=True, timeout=PATIENCE)
        assert result.returncode == 0 or not check, result.stderr.decode()
        return result

    def add_mailbox(self, address, password=PASSWORD):
        self.admin("add-mailbox", address, input=password.encode())

    def deliver(self, message, address=JO):
        self.admin("deliver", address, input=message if isinstance(message, bytes) else message.encode())

    def sql(self, statement, *parameters):
        with contextlib.closing(sqlite3.connect(self.data / "accounts.db")) as database, database:
            return database.execute(statement, parameters).fetchall()

    def set_option(self, name, value, scope="GLOBAL"):
        """`scope` is GLOBAL, a postoffice, or postoffice/mailbox."""
        kind = 0 if scope == "GLOBAL" else 2 if "/" in scope else 1
        self.sql("INSERT OR REPLACE INTO options VALUES (?, ?, ?, ?)", kind, scope, name, str(value))

    def mailbox(self, address=JO):
        """The mailbox's directory."""
        name, postoffice = address.split("@")
        return self.data / "Postoffices" / postoffice / "MAILROOT" / name

    def file_area(self, address=JO):
        """The directory of the mailbox's file area."""
        name, postoffice = address.split("@")
        return self.data / "Postoffices" / postoffice / "FILEROOT" / name

    def spool(self):
        """The command text and the message of each mail that waits to go out, oldest first."""
        queue = self.data / "Queues/SF/Inbound"
        commands = sorted(queue.glob("*.MAI"), key=lambda file: file.stat().st_mtime_ns)
        return [(file.read_bytes().decode(), (queue / "Messages" / file.name).read_bytes()) for file in commands]

    @property
    def output(self):
        """All that the host has printed since it last started."""
        return self._output.read_text(errors="replace")

    def peak_memory(self):
        """The largest resident size of the host so far, in bytes."""
        status = open(f"/proc/{self.process.pid}/status").read()
        return int(next(line.split()[1] for line in status.splitlines() if line.startswith("VmHWM:"))) * 1024

    def start(self):
        """Keeps the port across restarts. The port is one below the system's ephemeral ports: one of those, given up
        by a stopped host, may be taken meanwhile by any client's connection, and the host could not start again."""
        first = not self.port
        while True:
            if not self.port:
                self.port = free_listening_port()
            command = [BUILD / "bin/ombrelin-host", "--data", self.data, "--listen", f"127.0.0.1:{self.port}",
                       *self.options]
            with self._output.open("wb") as output:
                self.process = subprocess.Popen(command, stdout=output, stderr=output, env=os.environ | self.env)

            def announcement():
                assert self.process.poll() is None, self.output
                return re.search(r"Listening on (\S+:(\d+))\n", self.output)

            try:
                found = wait_for(announcement)
                break
            except AssertionError:
                # Another host found the same port free at the same moment: a first start takes another.
                if not first or "Address already in use" not in self.output:
                    raise
                self.port = 0
        self.url, self.port = found[1], int(found[2])
        return self

    def stop(self):
        """Fails unless the host ends cleanly, which is how a sanitizer's finding fails a test."""
        if process := self.process:
            self.process = None
            process.terminate()
            try:
                assert process.wait(PATIENCE) == 0, self.output[-8000:]
            finally:
                process.kill()

    def kill(self):
        self.process.kill()
        self.process.wait()
        self.process = None

    def restart(self):
        self.stop()
        return self.start()

    def __enter__(self):
        return self.start()

    def __exit__(self, *_):
        self.stop()

    @contextlib.contextmanager
    def failing(self, *rules):
        """While inside, the host's file operations fail as the rules say: each is (operation, error, path part), the
        operation one of open, write, flush, rename, remove, mkdir or any, the error disk-full, access-denied or device-fault,
        and the part what the real path must hold, in any case."""
        self.faults.write_text("".join(f"{operation} {error} {part}\n" for operation, error, part in rules))
        try:
            yield
        finally:
            self.faults.unlink()

    def request(self, method, path, body=None, headers=None, user=JO, password=PASSWORD):
        """One request, with Basic credentials unless `user` is None. The path is sent as given."""
        credentials = {"Authorization": basic(user, password)} if user else {}
        with contextlib.closing(http.client.HTTPConnection("127.0.0.1", self.port, timeout=PATIENCE)) as connection:
            connection.request(method, path, body.encode() if isinstance(body, str) else body, credentials | (headers or {}))
            response = connection.getresponse()
            return Answer(response.status, response.reason, response.headers, response.read())
