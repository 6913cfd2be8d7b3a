"""SyncEvolution against the real host."""
import pytest

from syncevolution import SyncEvolution


@pytest.fixture
def client(host, tmp_path):
    client = SyncEvolution(host, tmp_path / "device")
    client.add_store("contacts", "card", tmp_path / "cards")
    return client


def test_a_slow_sync_is_followed_by_normal_ones_even_after_a_restart(host, client, tmp_path):
    for name, uri in [("calendar", "cal"), ("todo", "task")]:
        client.add_store(name, uri, tmp_path / name, "text/calendar", "syncFormat=text/x-vcalendar", "forceSyncFormat=1")
    first = client.sync("slow")
    assert first.count("first time sync done successfully") == 3
    assert "first time sync done successfully" in first and "synchronization completed successfully" in first
    host.restart()
    for _ in range(2):
        again = client.sync()
        assert again.count("starting normal sync, two-way") == 3 and again.count("normal sync done successfully") == 3


@pytest.mark.parametrize("mode", ["one-way-from-local", "refresh-from-local", "one-way-from-remote",
                                  "refresh-from-remote"])
def test_every_mode_is_accepted_as_asked(client, mode):
    client.sync("slow")
    assert "synchronization completed successfully" in client.sync(mode)
