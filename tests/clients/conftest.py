import contextlib

import pytest

from host import Host


@pytest.fixture
def start_host(tmp_path):
    """Takes the arguments of `Host` and gives a running one, which must end cleanly with the test."""
    with contextlib.ExitStack() as hosts:
        yield lambda **arguments: hosts.enter_context(Host(tmp_path, **arguments))


@pytest.fixture
def host(start_host):
    """A host as `ombrelin-admin init` sets it up, with the one mailbox `JO`."""
    return start_host()
