"""One small PUT and GET through a host whose store is on a mount of a replicated GlusterFS volume, each beside the
bare write and read of the same size on that mount; and the same on a local folder. With BENCH_FIGURES naming a
folder, the figures are left there for the aims of the whole run."""
import os
import pathlib
import statistics
import tempfile
import time

import gluster
from aims import OURS, leave_figures
from host import Host

BARE = "the file system"
SIZE = 1024
ROUNDS = 15
LOGS_OFF = {"Debug Enabled": 0, "Activity Log Enabled": 0, "W3C Logging Enabled": 0, "File Root Enabled": 1}


def median_ms(action, rounds=ROUNDS):
    times = []
    for index in range(rounds):
        start = time.perf_counter()
        action(index)
        times.append((time.perf_counter() - start) * 1000)
    return statistics.median(times)


def bare(directory):
    """A new file written and flushed, and a file read, as a program that knows nothing of the store would."""
    data = os.urandom(SIZE)

    def write(index):
        descriptor = os.open(directory / f"bare-{index}.bin", os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
        os.write(descriptor, data)
        os.fsync(descriptor)
        os.close(descriptor)

    def read(index):
        descriptor = os.open(directory / f"bare-{index}.bin", os.O_RDONLY)
        assert len(os.read(descriptor, SIZE + 1)) == SIZE
        os.close(descriptor)

    return median_ms(write), median_ms(read)


def through_host(folder):
    data = os.urandom(SIZE)
    with Host(folder, service=LOGS_OFF) as host:
        def put(index):
            assert host.request("PUT", f"/MyFiles/new-{index}.bin", data).status == 201

        def get(index):
            assert host.request("GET", f"/MyFiles/new-{index}.bin").body == data

        host.request("PUT", "/MyFiles/warm.bin", data)
        return median_ms(put), median_ms(get)


def measure(place, folder):
    folder = pathlib.Path(folder)
    scratch = folder / "bare"
    scratch.mkdir()
    write, read = bare(scratch)
    put, get = through_host(folder)
    print(f"{place}: write {write:.2f} ms, PUT {put:.2f} ms ({put / write:.2f} times); "
          f"read {read:.2f} ms, GET {get:.2f} ms ({get / read:.2f} times)")
    return {f"1 KB write on {place}": {OURS: put, BARE: write}, f"1 KB read on {place}": {OURS: get, BARE: read}}


def main():
    figures = {}
    with tempfile.TemporaryDirectory() as folder:
        figures |= measure("a local folder", folder)
    if reason := gluster.missing():
        print(f"GlusterFS not measured: {reason}")
    else:
        with tempfile.TemporaryDirectory() as folder:
            volume = gluster.GlusterVolume(folder)
            try:
                volume.__enter__()
            except AssertionError as reason:  # the volume could not be had; the rest of the run goes on
                print(f"GlusterFS not measured: {reason}")
            else:
                try:
                    figures |= measure("a GlusterFS mount", volume.mounts[0])
                finally:
                    volume.__exit__()
    leave_figures("shared_store.json", figures)


if __name__ == "__main__":
    main()
