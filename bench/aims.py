"""Our figures against the aims that they are held to, each as a ratio with its aim and whether it holds. The race
(peers_bench.py) prints them for its own figures at its end; `make bench` prints them all together at the end of the
run, from the folder where the race left its figures and the index benchmark its JSON:
    aims.py FOLDER"""
import json
import os
import pathlib
import re
import sys

OURS = "Ombrelin"
MILLISECONDS = {"ns": 1e-6, "us": 1e-3, "ms": 1, "s": 1000}
FIGURES = os.environ.get("BENCH_FIGURES")  # the folder where a whole run leaves its figures for its aims
FLOOR = "disk floor: a new 1 KB file written, flushed and renamed, and its directory flushed"

# What is held, against what (None: the figure itself), the aim, and which way it must fall. Each figure is a work of
# the race, or of the index benchmark, with the server that it was measured on.
AIMS = [
    ("CalDAV PUT of one event into 50,000, over into 500",
     ("CalDAV PUT of one event into 50,000", OURS), ("CalDAV PUT of one event into 500", OURS), "within", 1.5),
    ("ActiveSync flag change in 100,000 messages, over in 1,000",
     ("ActiveSync flag change in 100,000 messages", OURS), ("ActiveSync flag change in 1,000 messages", OURS),
     "within", 1.5),
    ("index: one flag changed in 100,000 rows, over in 1,000",
     ("index: one flag changed in 100,000 rows", OURS), ("index: one flag changed in 1,000 rows", OURS), "within", 1.5),
    ("file PUT of a new 1 KB file into 10,000, over into none",
     ("file PUT of a new 1 KB file into a folder of 10,000", OURS),
     ("file PUT of a new 1 KB file into an empty folder", OURS), "within", 1.5),
    ("file GET of 1 KB, 16 clients, our rate over Apache's",
     ("file GET of 1 KB, 16 clients, a second", OURS), ("file GET of 1 KB, 16 clients, a second", "Apache"),
     "at least", 0.5),
    ("file GET of 1 KB, 16 clients, our p99 in ms", ("file GET of 1 KB, 16 clients, p99", OURS), None, "under", 5),
    ("authenticated OPTIONS, 16 clients, our rate over Apache's",
     ("authenticated OPTIONS, 16 clients, a second", OURS), ("authenticated OPTIONS, 16 clients, a second", "Apache"),
     "at least", 1),
    ("ActiveSync first-sync window of 100 in 10,000, over in 1,000",
     ("ActiveSync first sync, one window of 100 in 10,000 messages", OURS),
     ("ActiveSync first sync, one window of 100 in 1,000 messages", OURS), "within", 1.2),
    ("CalDAV calendar-query of a month in 50,000, over in 5,000",
     ("CalDAV calendar-query of a month in 50,000", OURS), ("CalDAV calendar-query of a month in 5,000", OURS),
     "within", 2),
    ("addressbook-query of 10,000 cards, text-match over none",
     ("DAV addressbook-query of 10,000 cards with a text-match", OURS), ("DAV addressbook-query of 10,000 cards", OURS),
     "within", 2),
    ("address list query of 10,000 entries, text-match over none",
     ("DAV address list query of 10,000 entries with a text-match", OURS),
     ("DAV address list query of 10,000 entries", OURS), "within", 2),
    ("calendar-query of a month in 50,000, text-match over none",
     ("DAV calendar-query of a month in 50,000 events with a text-match", OURS),
     ("DAV calendar-query of a month in 50,000 events", OURS), "within", 2),
    ("ActiveSync Ping answered after a delivery, slowest ms",
     ("ActiveSync Ping answered after a delivery, slowest ms", OURS), None, "under", 100),
    ("ActiveSync Ping answered after an unannounced message, slowest ms",
     ("ActiveSync Ping answered after an unannounced message, slowest ms", OURS), None, "under", 5500),
    ("ActiveSync: 10,000 parked Pings, resident MB",
     ("ActiveSync: 10,000 parked Pings, resident MB", OURS), None, "under", 100),
    ("file PUT of 1 KB, 1 client, our p50 over the disk's floor",
     ("file PUT of 1 KB, 1 client, p50", OURS), (FLOOR, OURS), "within", 1.5),
    ("file PUT of 1 KB, 16 clients into one folder, our rate over Apache's",
     ("file PUT of 1 KB, 16 clients into one folder, a second", OURS),
     ("file PUT of 1 KB, 16 clients into one folder, a second", "Apache"), "at least", 1),
    ("file PUT of 1 MB, 16 clients, our rate over Apache's",
     ("file PUT of 1 MB, 16 clients, a second", OURS), ("file PUT of 1 MB, 16 clients, a second", "Apache"),
     "at least", 1),
    ("file PUT of 100 MB, 16 clients, our rate over Apache's",
     ("file PUT of 100 MB, 16 clients, a second", OURS), ("file PUT of 100 MB, 16 clients, a second", "Apache"),
     "at least", 1),
    ("file PROPFIND Depth 1 of 10,000 files, ours over nginx's",
     ("file PROPFIND Depth 1 of 10,000 files", OURS), ("file PROPFIND Depth 1 of 10,000 files", "nginx"),
     "within", 2),
]
# A small file through a host whose store is on a GlusterFS mount, over the bare write or read of that size there.
AIMS += [
    (f"1 KB {verb} through a host on GlusterFS, over the bare {bare}",
     (f"1 KB {bare} on a GlusterFS mount", OURS), (f"1 KB {bare} on a GlusterFS mount", "the file system"),
     "within", 3)
    for verb, bare in (("PUT", "write"), ("GET", "read"))
]
HOLDS = {"within": lambda value, aim: value <= aim, "at least": lambda value, aim: value >= aim,
         "under": lambda value, aim: value < aim}


def leave_figures(name, figures):
    """Leaves `figures` as the file `name` in the run's folder, where main reads them; whether there is such a
    folder."""
    if FIGURES:
        (pathlib.Path(FIGURES) / name).write_text(json.dumps(figures, indent=1))
    return bool(FIGURES)


def print_aims(figures):
    """`figures` maps each work to its figure on each server."""
    print("\nThe aims: ratios of ours to ours, and to Apache")
    for label, held, against, sense, aim in AIMS:
        value = figures.get(held[0], {}).get(held[1])
        base = figures.get(against[0], {}).get(against[1]) if against else 1
        if value is None or not base:
            print(f"{label:64}not measured")
            continue
        ratio = value / base
        print(f"{label:64}{ratio:8.2f}   aim: {sense} {aim:<5}{'holds' if HOLDS[sense](ratio, aim) else 'misses'}")


def index_figures(path):
    """The milliseconds of a flag change at each size from the index benchmark's JSON, in the streamed form that a
    new data folder has."""
    figures = {}
    for run in json.loads(path.read_text())["benchmarks"]:
        found = re.fullmatch(r"ChangeOneFlag/messages:(\d+)/streamed:1(/.*)?", run["name"])
        if found and run.get("run_type", "iteration") == "iteration":
            figures[f"index: one flag changed in {int(found[1]):,} rows"] = {
                OURS: run["real_time"] * MILLISECONDS[run["time_unit"]]}
    return figures


def main(folder):
    figures = {}
    def whole(path):
        return json.loads(path.read_text())

    readers = [(name, whole) for name in ("peers.json", "dav_filters.json", "activesync_sync.json", "shared_store.json",
                                          "ping.json")]
    for name, read in readers + [("index_bench.json", index_figures)]:
        if (folder / name).exists():
            figures |= read(folder / name)
    print_aims(figures)


if __name__ == "__main__":
    main(pathlib.Path(sys.argv[1]))
