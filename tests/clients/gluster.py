"""A replicated GlusterFS volume of two bricks and two FUSE mounts of it, all on loopback and under one folder.

glusterd, its bricks, the self-heal daemon and both mount clients are this module's own processes: each is stopped by
its PID and every mount is unmounted when the volume is left."""
import os
import pathlib
import shutil
import signal
import socket
import subprocess
import time

VOLUME = "ombrelin"
PATIENCE = 60  # seconds; only ever reached when something is wrong

# Bricks fetch their volume file from glusterd at the port that they are built to know.
MANAGEMENT_PORT = 24007

# Each client sees what the other wrote at once: the kernel keeps no names or attributes, and the client no
# translator that serves from what it read before (see docs/shared-store.md).
MOUNT_OPTIONS = ("--entry-timeout=0", "--attribute-timeout=0", "--negative-timeout=0")
VOLUME_OPTIONS = {
    "performance.quick-read": "off",
    "performance.io-cache": "off",
    "performance.read-ahead": "off",
    "performance.stat-prefetch": "off",
    "performance.readdir-ahead": "off",
    "performance.open-behind": "off",
    "performance.write-behind": "off",
}

GLUSTERD_VOLUME_FILE = """\
volume management
    type mgmt/glusterd
    option working-directory {folder}/state
    option run-directory {folder}/run
    option glusterd-sockfile {folder}/run/glusterd.socket
    option transport-type socket
    option transport.socket.listen-port {port}
    option transport.socket.bind-address 127.0.0.1
    option ping-timeout 0
    option event-threads 1
end-volume
"""


def missing():
    """Why a volume cannot be had here, or None."""
    for tool in ("glusterd", "gluster", "glusterfs"):
        if not shutil.which(tool):
            return f"{tool} is not installed (packages.txt has glusterfs-server and glusterfs-client)"
    if not os.path.exists("/dev/fuse"):
        return "/dev/fuse is missing"
    if os.geteuid() != 0:
        return "glusterd and FUSE mounts need root"
    return None


def _brick_host():
    # glusterd refuses "localhost" and 127.x.x.x as a brick's host, but takes a name that is this machine's.
    name = socket.gethostname()
    address = socket.gethostbyname(name)
    assert address.startswith("127."), f"the brick host {name} must resolve to loopback, not {address}"
    return name


def _port_is_free(port):
    with socket.socket() as probe:
        probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            probe.bind(("127.0.0.1", port))
        except OSError:
            return False
    return True


def _wait(condition, what):
    deadline = time.monotonic() + PATIENCE
    while not condition():
        assert time.monotonic() < deadline, f"{what} never happened"
        time.sleep(0.05)


def _pid(file):
    try:
        return int(pathlib.Path(file).read_text().split()[0])
    except (OSError, ValueError, IndexError):
        return None


def _end(pid):
    """Ends a process of ours and waits until it is gone."""
    if not pid:
        return
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        try:
            os.kill(pid, 0)
        except ProcessLookupError:
            return
        time.sleep(0.05)
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


class GlusterVolume:
    """`mounts` are the two mount points, once entered."""

    def __init__(self, folder, mount_options=MOUNT_OPTIONS, volume_options=VOLUME_OPTIONS):
        self.folder = pathlib.Path(folder).resolve()
        self.mount_options = mount_options
        self.volume_options = volume_options
        self.mounts = [self.folder / "mount-a", self.folder / "mount-b"]
        self.glusterd = None
        self._mount_pids = []

    def gluster(self, *arguments):
        command = ["gluster", f"--glusterd-sock={self.folder}/run/glusterd.socket", "--mode=script", *arguments]
        result = subprocess.run(command, capture_output=True, text=True, timeout=PATIENCE)
        assert result.returncode == 0, f"gluster {' '.join(arguments)}: {result.stdout}{result.stderr}"
        return result.stdout

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.__exit__()
            raise
        return self

    def _start(self):
        assert _port_is_free(MANAGEMENT_PORT), f"port {MANAGEMENT_PORT} on loopback is taken: is another glusterd running?"
        host = _brick_host()
        for part in ("state", "run", "logs", "bricks/a", "bricks/b", *self.mounts):
            (self.folder / part).mkdir(parents=True, exist_ok=True)
        volume_file = self.folder / "glusterd.vol"
        volume_file.write_text(GLUSTERD_VOLUME_FILE.format(folder=self.folder, port=MANAGEMENT_PORT))
        with (self.folder / "logs/glusterd.out").open("wb") as output:
            self.glusterd = subprocess.Popen(
                ["glusterd", "--no-daemon", "-f", volume_file, "-l", self.folder / "logs/glusterd.log"],
                stdout=output, stderr=output, start_new_session=True)
        _wait(lambda: (self.folder / "run/glusterd.socket").exists() and self._answers(), "glusterd's start")

        self.gluster("volume", "create", VOLUME, "replica", "2", f"{host}:{self.folder}/bricks/a",
                     f"{host}:{self.folder}/bricks/b", "force")
        for name, value in self.volume_options.items():
            self.gluster("volume", "set", VOLUME, name, value)
        self.gluster("volume", "start", VOLUME)
        for index, mount in enumerate(self.mounts):
            pid_file = self.folder / f"run/mount-{index}.pid"
            subprocess.run(["glusterfs", "--volfile-server=127.0.0.1", f"--volfile-id={VOLUME}", *self.mount_options,
                            f"--pid-file={pid_file}", "-l", self.folder / f"logs/mount-{index}.log", mount],
                           check=True, timeout=PATIENCE)
            _wait(lambda: _pid(pid_file), "the mount client's start")
            self._mount_pids.append(_pid(pid_file))
            _wait(lambda: os.path.ismount(mount), f"the mount of {mount}")

    def _answers(self):
        command = ["gluster", f"--glusterd-sock={self.folder}/run/glusterd.socket", "--mode=script", "volume", "list"]
        return subprocess.run(command, capture_output=True, timeout=PATIENCE).returncode == 0

    def __exit__(self, *_):
        for mount in self.mounts:
            if os.path.ismount(mount):
                if subprocess.run(["umount", mount], capture_output=True).returncode != 0:
                    subprocess.run(["umount", "-l", mount], capture_output=True)
        for pid in self._mount_pids:
            _end(pid)
        if self.glusterd and self.glusterd.poll() is None:
            subprocess.run(["gluster", f"--glusterd-sock={self.folder}/run/glusterd.socket", "--mode=script", "volume",
                            "stop", VOLUME, "force"], capture_output=True, timeout=PATIENCE)
        # The bricks and the self-heal daemon that glusterd started, by the PIDs that they left in its run folder.
        for pid_file in (self.folder / "run").rglob("*.pid"):
            if pid_file.name.startswith("mount-"):
                continue
            _end(_pid(pid_file))
        if self.glusterd:
            self.glusterd.terminate()
            try:
                self.glusterd.wait(PATIENCE)
            except subprocess.TimeoutExpired:
                self.glusterd.kill()
                self.glusterd.wait()
