"""What the desktop add-on harnesses share: unpacking an add-on from its packaged archive, and driving the Node.js
process that runs it, one JSON command a line each way."""
import json
import subprocess
import zipfile

from host import PATIENCE


def unpack(archive, folder):
    """The add-on's files in `folder`, from the packaged `archive`."""
    assert archive.exists(), "the add-on is missing: run tools/install-packages"
    with zipfile.ZipFile(archive) as files:
        files.extractall(folder)
    return folder


class ClientFailed(AssertionError):
    pass


class AddonProcess:
    """The Node.js process that runs an add-on's code through `client`."""

    def __init__(self, client, addon):
        self.process = subprocess.Popen(["node", client, addon], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.folders = {}

    def call(self, op, quiet=False, **arguments):
        """The answer of one command; unless `quiet`, any problem that the add-on reported fails the test."""
        self.start(op, **arguments)
        return self.finish(quiet)

    def start(self, op, **arguments):
        """Sends a command, such as a Ping that waits, without waiting for its answer."""
        self.process.stdin.write(json.dumps({"op": op, **arguments}) + "\n")
        self.process.stdin.flush()

    def finish(self, quiet=False):
        """The answer of the command that was started last."""
        line = self.process.stdout.readline()
        assert line, "the add-on's runner ended"
        answer = json.loads(line)
        if not quiet and (not answer["ok"] or answer["problems"]):
            raise ClientFailed(json.dumps(answer, indent=1))
        return answer

    def close(self):
        self.process.stdin.close()
        assert self.process.wait(PATIENCE) == 0
