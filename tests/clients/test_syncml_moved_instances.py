"""A series with a moved instance, as SyncML devices that keep one event to an item hold it: the series and each moved
instance as items of their own. Their edits and deletes reach the series, and later changes of the series reach them.

SyncEvolution in its vCalendar 1.0 and iCalendar 2.0 forms, and a raw SyncML device."""
import time

import pytest

from syncml import Device, alert, status_for, sync
from test_protocols_matrix_items import (EVENT, SyncMLClient, Dav, berlin, common, event_items, merged_by_uid,
                                         occurrence_of, read_event, write_text)
from test_syncml_items import delete, item, item_codes, server_items, sif_devinf

MOVED = next(iter(EVENT["moved"]))  # the Monday that EVENT moves
LATER = berlin((4, 15), 9)  # another Monday


def caldav(host):
    [(href, (etag, text))] = Dav(host, None).reported("event").items()
    return href, etag, text


def put(host, item):
    href, etag, text = caldav(host)
    answer = host.request("PUT", href, write_text("event", item, "made-by-dav"), {"If-Match": etag})
    assert answer.status in (200, 201, 204), answer.text


def files(client):
    """The device's items: {occurrence or None for the series: path}."""
    return {occurrence_of(path.read_text()): path for path in client.files("event")}


@pytest.mark.parametrize("calendar_format", ["text/x-vcalendar", "text/calendar"])
def test_a_devices_edits_of_instance_items_reach_the_series_and_the_series_changes_reach_them(host, tmp_path,
                                                                                              calendar_format):
    Dav(host, tmp_path).add("event", EVENT)
    client = SyncMLClient(host, tmp_path, calendar_format)
    held = files(client)
    assert sorted(held, key=str) == sorted([None, MOVED], key=str)

    # The device changes the moved instance alone: the series keeps everything else.
    later = {**EVENT, "moved": {MOVED: {**EVENT["moved"][MOVED], "summary": "Stand-up, moved again",
                                        "start": berlin((4, 8), 13), "end": berlin((4, 8), 14)}}}
    client.write(held[MOVED], event_items(later, "made-by-dav")[MOVED])
    client.sync()
    assert read_event(caldav(host)[2]) == common("event", later)

    # A series changed over CalDAV, with one more Monday moved, reaches the device as a change of both of its items and
    # an item more.
    more = {**later, "summary": "Stand-up, renamed",
            "moved": {**later["moved"], LATER: {"summary": "Stand-up, late", "start": berlin((4, 15), 15),
                                                "end": berlin((4, 15), 16)}}}
    put(host, more)
    client.sync()
    assert sorted(files(client), key=str) == sorted([None, MOVED, LATER], key=str)
    assert [read_event(text) for text in merged_by_uid([path.read_text() for path in client.files("event")])] == [
        common("event", more)]

    # The device deletes a moved instance: the series no longer has that Monday.
    files(client)[LATER].unlink()
    client.sync()
    gone = {**more, "moved": later["moved"], "excluded": [*more["excluded"], LATER]}
    assert read_event(caldav(host)[2]) == common("event", gone)

    # An instance that CalDAV no longer moves leaves the device.
    put(host, {**gone, "moved": {}, "excluded": [*gone["excluded"], MOVED]})
    client.sync()
    assert list(files(client)) == [None]


CALENDAR = ("cal", "./calendar")


def test_a_raw_device_gets_each_moved_instance_as_an_item_and_its_changes_fold_back(host, tmp_path):
    Dav(host, tmp_path).add("event", EVENT)
    # Anchors in seconds, as the device's clock gives them: a change of the device's is newer than the server's last.
    anchors = [str(int(time.time()) + 100 * n) for n in (1, 2, 3)]
    device = Device(host, "IMEI:M1").session()
    device.send(alert(201, *CALENDAR, next_anchor=anchors[0]))
    reply = device.send(sync(*CALENDAR))
    sent = [(command, uri, data) for command, uri, data in server_items(reply) if "VEVENT" in data]
    assert [command for command, _, _ in sent] == ["Add", "Add"]
    [series] = [(uri, data) for _, uri, data in sent if "RRULE" in data]
    [moved] = [(uri, data) for _, uri, data in sent if "RRULE" not in data]
    assert series[0] != moved[0] and moved[0].startswith(series[0] + "#")
    # A 1.0 series excludes both Mondays; the moved one names its occurrence.
    assert "EXDATE:" in series[1] and series[1].count("BEGIN:VEVENT") == 1
    assert "X-RECURRENCE-ID:" in moved[1] and "Stand-up, later" in moved[1]
    pairs = "".join(f"<MapItem><Target><LocURI>{uri}</LocURI></Target><Source><LocURI>{luid}</LocURI></Source>"
                    "</MapItem>" for luid, (uri, _) in (("s", series), ("m", moved)))
    [server_sync] = reply.commands("Sync")
    received = status_for("Sync", 200, source_ref="cal", target_ref="./calendar", cmd_ref=server_sync.findtext("CmdID"),
                          msg_ref="2")
    mapped = device.send(received, f"<Map><CmdID>{{cmd}}</CmdID><Target><LocURI>cal</LocURI></Target><Source><LocURI>"
                                   f"./calendar</LocURI></Source>{pairs}</Map>")
    assert mapped.codes("Map") == ["200"]

    # The device renames the moved instance and, in the next sync, deletes it.
    again = Device(host, "IMEI:M1").session()
    assert again.send(alert(200, *CALENDAR, last=anchors[0], next_anchor=anchors[1])).codes("Alert") == ["200"]
    renamed = moved[1].replace("Stand-up, later", "Stand-up, renamed")
    reply = again.send(sync(*CALENDAR, item("Replace", "m", renamed, kind="text/x-vcalendar")))
    assert item_codes(reply, "Replace") == [("m", "200")]
    assert read_event(caldav(host)[2]) == common("event", {**EVENT, "moved": {
        MOVED: {**EVENT["moved"][MOVED], "summary": "Stand-up, renamed"}}})
    # Its own change is not sent back to it, nor is its series.
    assert [command for command, _, data in server_items(reply) if "VEVENT" in data] == [], server_items(reply)

    last = Device(host, "IMEI:M1").session()
    last.send(alert(200, *CALENDAR, last=anchors[1], next_anchor=anchors[2]))
    reply = last.send(sync(*CALENDAR, delete("m")))
    assert item_codes(reply, "Delete") == [("m", "200")]
    assert read_event(caldav(host)[2]) == common("event", {**EVENT, "moved": {},
                                                           "excluded": [*EVENT["excluded"], MOVED]})
    assert len(list((host.mailbox() / "Calendar").glob("*.CAL"))) == 1


def test_a_sif_device_gets_the_series_whole(host, tmp_path):
    Dav(host, tmp_path).add("event", EVENT)
    device = Device(host, "IMEI:M2").session()
    # It counts what it is sent.
    counting = sif_devinf("IMEI:M2").replace("<DataStore>", "<SupportNumberOfChanges/><DataStore>", 1)
    device.send(counting, alert(201, *CALENDAR, next_anchor="1"))
    reply = device.send(sync(*CALENDAR))
    assert [(command, "<appointment>" in data) for command, _, data in server_items(reply)] == [("Add", True)]
    assert [command.findtext("NumberOfChanges") for command in reply.commands("Sync")] == ["1"]
