"""One small PUT and GET through a host whose store is on a mount of a replicated GlusterFS volume, each beside the
bare write and read of the same size on that mount; and the same on a local folder. With BENCH_FIGURES naming a
folder, the figures are left there for the aims of the whole run."""
import os
import pathlib
import statistics
import tempfile
import threading
import time

import gluster
from aims import OURS, leave_figures
from host import Host

BARE = "the file system"
LEAST = "the store's format at its least"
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


def rewrite(folder, name, at, text, flush=False):
    descriptor = os.open(name, os.O_RDWR, dir_fd=folder)
    os.pread(descriptor, 4096, 0)
    os.pwrite(descriptor, text, at)
    if flush:
        os.fsync(descriptor)
    os.close(descriptor)


def least_of_format(directory):
    """What a new item costs in the store's format with nothing else: the folder walked to from the top, a look at the
    name, the working copy written and flushed, the index's lock made, the rename and the directory flushed before the
    index names the item, the index, the two counters and the stamp, the lock removed. Measured in sequence, and again
    with the folder held from before and every step that waits on no other run at once: no server can do less."""
    path = ("data", "Postoffices", "example.test", "FILEROOT", "jo")
    folder_path = directory.joinpath(*path)
    folder_path.mkdir(parents=True)
    index = b'<BASEELEMENT LASTUID="x00000005">' + b"<ELEMENT/>" * 150 + b"</BASEELEMENT>"
    (folder_path / "_index.xml").write_bytes(index)
    (folder_path / "_FOLDER.DAT").write_bytes(bytes(52))
    (folder_path / "_DIRSIZE.TMP").write_bytes(b"10")
    (folder_path / "_index.stamp").write_bytes(b"")
    (directory / "spare.blk").write_bytes(b"")
    data = os.urandom(SIZE)
    spare = os.open(directory, os.O_PATH | os.O_DIRECTORY)

    def walk():
        descriptor = os.open(directory, os.O_PATH | os.O_DIRECTORY)
        for name in path:
            deeper = os.open(name, os.O_PATH | os.O_DIRECTORY, dir_fd=descriptor)
            os.close(descriptor)
            descriptor = deeper
        return descriptor

    def flush_directory(folder):
        descriptor = os.open(".", os.O_RDONLY | os.O_DIRECTORY, dir_fd=folder)
        os.fsync(descriptor)
        os.close(descriptor)

    def put(folder, name, at_once):
        try:
            os.stat(name, dir_fd=folder)
        except FileNotFoundError:
            pass
        work = os.open(f"_{name}.work", os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644, dir_fd=folder)
        os.write(work, data)
        os.fsync(work)
        os.link("spare.blk", "_index.blk", src_dir_fd=spare, dst_dir_fd=folder)
        os.rename(f"_{name}.work", name, src_dir_fd=folder, dst_dir_fd=folder)
        flush_directory(folder)
        steps = [lambda: rewrite(folder, "_index.xml", 1500, b"<ELEMENT/>" * 30 + b"</BASEELEMENT>", flush=True),
                 lambda: rewrite(folder, "_FOLDER.DAT", 0, bytes(52)),
                 lambda: rewrite(folder, "_DIRSIZE.TMP", 0, b"12"),
                 lambda: os.utime("_index.stamp", dir_fd=folder)]
        if at_once:
            threads = [threading.Thread(target=step) for step in steps]
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join()
        else:
            for step in steps:
                step()
        os.unlink("_index.blk", dir_fd=folder)
        os.close(work)

    def in_sequence(index):
        folder = walk()
        put(folder, f"{index:032X}.MAI", False)
        os.close(folder)

    held = walk()
    in_turn = median_ms(in_sequence)
    at_once = median_ms(lambda index: put(held, f"{index + ROUNDS:032X}.MAI", True))
    os.close(held)
    os.close(spare)
    return in_turn, at_once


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
    least, least_at_once = least_of_format(folder / "least")
    put, get = through_host(folder)
    print(f"{place}: write {write:.2f} ms, PUT {put:.2f} ms ({put / write:.2f} times); "
          f"read {read:.2f} ms, GET {get:.2f} ms ({get / read:.2f} times)")
    print(f"{place}: the store's format at its least {least:.2f} ms ({least / write:.2f} times the write), "
          f"with the folder held and what can run at once {least_at_once:.2f} ms ({least_at_once / write:.2f} times)")
    return {f"1 KB write on {place}": {OURS: put, BARE: write, LEAST: least},
            f"1 KB read on {place}": {OURS: get, BARE: read}}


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
