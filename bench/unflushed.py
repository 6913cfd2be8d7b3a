"""A store filled faster than its clients could fill it: the host restarted with its flushes to disk made no-ops by
eatmydata, then restarted as it was for the work that is measured. For filling alone, never for what is timed."""
import contextlib
import os

PRELOAD = "libeatmydata.so"  # from Debian's eatmydata, which bench/peers/packages.txt installs


@contextlib.contextmanager
def unflushed(host):
    """While inside, the host's writes reach the disk when the system gets to them."""
    flushed = host.env
    host.env = flushed | {"LD_PRELOAD": PRELOAD}
    host.restart()
    try:
        yield host
    finally:
        host.env = flushed
        host.restart()
        settle()


def settle():
    """Writes out what the fill left in memory, which the first timed flush would otherwise wait for."""
    os.sync()
