"""A series with a moved instance, as SyncML devices that keep one event to an item hold it: the series and each moved
instance as items of their own. Their edits and deletes reach the series, and later changes of the series reach them.

SyncEvolution in its vCalendar 1.0 and iCalendar 2.0 forms, and a raw SyncML device."""
import time

import pytest

from syncml import Device, alert, status_for, sync
from test_protocols_matrix_items import (EVENT, SyncMLClient, Dav, berlin, blocks, common, event_items, first,
                                         merged_by_uid, moment, occurrence_of, read_event, unescape, write_text, zones)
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


def raw_device_holding_the_moved_instance(host, tmp_path, device_id):
    """A raw device after its first sync, holding the series as "s" and the moved instance as "m": the anchors of its
    syncs to come, and the series' and the instance's (server id, text)."""
    Dav(host, tmp_path).add("event", EVENT)
    # Anchors in seconds, as the device's clock gives them: a change of the device's is newer than the server's last.
    anchors = [str(int(time.time()) + 100 * n) for n in (1, 2, 3)]
    device = Device(host, device_id).session()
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
    return anchors, series, moved


def test_a_raw_device_gets_each_moved_instance_as_an_item_and_its_changes_fold_back(host, tmp_path):
    anchors, series, moved = raw_device_holding_the_moved_instance(host, tmp_path, "IMEI:M1")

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


# What another protocol does to the series while the device holds its moved instance.
RESTORED = {**EVENT, "moved": {}}  # the Monday is an ordinary one again
DROPPED = {**EVENT, "moved": {}, "excluded": [*EVENT["excluded"], MOVED]}  # the Monday is gone
RENAMED = {**EVENT, "moved": {MOVED: {**EVENT["moved"][MOVED], "summary": "Stand-up, renamed"}}}


def change_series(host, change):
    if change is None:
        href, _, _ = caldav(host)
        assert host.request("DELETE", href).status in (200, 204)
    else:
        put(host, change)


def events(host):
    return Dav(host, None).reported("event")


@pytest.mark.parametrize("change", [RESTORED, DROPPED, None], ids=["restored", "dropped", "series-deleted"])
def test_a_devices_edit_of_an_instance_that_the_server_no_longer_moves_is_kept(host, tmp_path, change):
    anchors, series, moved = raw_device_holding_the_moved_instance(host, tmp_path, "IMEI:M3")
    change_series(host, change)

    # The device's edit is newer than the server's change, and wins as any item's would.
    device = Device(host, "IMEI:M3").session()
    device.send(alert(200, *CALENDAR, last=anchors[0], next_anchor=anchors[1]))
    renamed = moved[1].replace("Stand-up, later", "Stand-up, renamed")
    reply = device.send(sync(*CALENDAR, item("Replace", "m", renamed, kind="text/x-vcalendar")))
    assert ("Delete", "m") not in [(command, uri) for command, uri, _ in server_items(reply)], server_items(reply)
    # A new override of the series, or a new event: the device's item is the server's under a new entry.
    assert item_codes(reply, "Replace") == [("m", "201")]
    if change:
        # It is that instance's override again, its occurrence no longer excluded.
        assert read_event(caldav(host)[2]) == common("event", RENAMED)
    else:
        # With no series left, it stands alone, at the time the device gave it.
        [(_, text)] = events(host).values()
        [event] = blocks(text, "VEVENT")
        assert not {"RRULE", "RECURRENCE-ID", "X-RECURRENCE-ID"} & set(event)
        moved_to = EVENT["moved"][MOVED]
        assert (moment(*first(event, "DTSTART"), zones(text) or {}), unescape(first(event, "SUMMARY")[1])) == (
            moved_to["start"], "Stand-up, renamed")

    # The next sync takes nothing of the device's away.
    last = Device(host, "IMEI:M3").session()
    last.send(alert(200, *CALENDAR, last=anchors[1], next_anchor=anchors[2]))
    reply = last.send(sync(*CALENDAR))
    assert ("Delete", "m") not in [(command, uri) for command, uri, _ in server_items(reply)], server_items(reply)


@pytest.mark.parametrize("change, code, left",
                         [(RESTORED, "200", DROPPED), (DROPPED, "211", DROPPED), (None, "211", None)],
                         ids=["restored", "dropped", "series-deleted"])
def test_a_devices_delete_of_an_instance_that_the_server_no_longer_moves(host, tmp_path, change, code, left):
    anchors, _, _ = raw_device_holding_the_moved_instance(host, tmp_path, "IMEI:M4")
    change_series(host, change)

    device = Device(host, "IMEI:M4").session()
    device.send(alert(200, *CALENDAR, last=anchors[0], next_anchor=anchors[1]))
    reply = device.send(sync(*CALENDAR, delete("m")))
    # An ordinary Monday that the device removed is excluded; one that is gone already is not deleted twice.
    assert item_codes(reply, "Delete") == [("m", code)]
    if left:
        assert read_event(caldav(host)[2]) == common("event", left)
    else:
        assert events(host) == {}


@pytest.mark.parametrize("calendar_format", ["text/x-vcalendar", "text/calendar"])
@pytest.mark.parametrize("change", [RESTORED, DROPPED, None], ids=["restored", "dropped", "series-deleted"])
def test_syncevolutions_edit_of_an_instance_that_the_server_no_longer_moves_is_kept(host, tmp_path, calendar_format,
                                                                                    change):
    Dav(host, tmp_path).add("event", EVENT)
    client = SyncMLClient(host, tmp_path, calendar_format)
    held = files(client)
    change_series(host, change)
    client.write(held[MOVED], event_items(RENAMED, "made-by-dav")[MOVED])
    client.sync()
    client.sync()
    texts = [path.read_text() for path in client.files("event")]
    if change:
        assert read_event(caldav(host)[2]) == common("event", RENAMED)
        assert [read_event(text) for text in merged_by_uid(texts)] == [common("event", RENAMED)]
    else:
        # The server holds it as an event of its own; the device keeps its item.
        [(_, text)] = events(host).values()
        assert [unescape(first(event, "SUMMARY")[1]) for event in blocks(text, "VEVENT")] == ["Stand-up, renamed"]
        assert "RRULE:" not in text.split("BEGIN:VEVENT")[1]
        assert [unescape(first(event, "SUMMARY")[1]) for text in texts for event in blocks(text, "VEVENT")] == [
            "Stand-up, renamed"]


def test_a_devices_edit_of_a_series_deleted_elsewhere_is_kept(host, tmp_path):
    # The same holds for any item: the device's newer edit makes it again, and it is not deleted from the device.
    Dav(host, tmp_path).add("event", RESTORED)
    anchors = [str(int(time.time()) + 100 * n) for n in (1, 2, 3)]
    device = Device(host, "IMEI:M5").session()
    device.send(alert(201, *CALENDAR, next_anchor=anchors[0]))
    reply = device.send(sync(*CALENDAR))
    [(uri, text)] = [(uri, data) for _, uri, data in server_items(reply) if "VEVENT" in data]
    [server_sync] = reply.commands("Sync")
    received = status_for("Sync", 200, source_ref="cal", target_ref="./calendar", cmd_ref=server_sync.findtext("CmdID"),
                          msg_ref="2")
    device.send(received, f"<Map><CmdID>{{cmd}}</CmdID><Target><LocURI>cal</LocURI></Target><Source><LocURI>"
                          f"./calendar</LocURI></Source><MapItem><Target><LocURI>{uri}</LocURI></Target><Source>"
                          "<LocURI>s</LocURI></Source></MapItem></Map>")
    change_series(host, None)

    for n, commands in ((1, item("Replace", "s", text.replace("Stand-up", "Stand-up, renamed"),
                                 kind="text/x-vcalendar")), (2, "")):
        again = Device(host, "IMEI:M5").session()
        again.send(alert(200, *CALENDAR, last=anchors[n - 1], next_anchor=anchors[n]))
        reply = again.send(sync(*CALENDAR, commands))
        assert [uri for command, uri, _ in server_items(reply) if command == "Delete"] == [], server_items(reply)
    assert read_event(caldav(host)[2]) == common("event", {**RESTORED, "summary": "Stand-up, renamed"})


def finished(device, reply):
    """The device's answer to the server's `Sync`, which ends its session."""
    [server_sync] = reply.commands("Sync")
    device.send(status_for("Sync", 200, source_ref="cal", target_ref="./calendar", cmd_ref=server_sync.findtext("CmdID"),
                           msg_ref=str(device.msg_id)))


def test_a_raw_devices_instance_edit_sent_as_its_series_keeps_a_series_changed_elsewhere_and_it_reaches_the_device(
        host, tmp_path):
    anchors, series, moved = raw_device_holding_the_moved_instance(host, tmp_path, "IMEI:M6")
    anchors.append(str(int(anchors[-1]) + 100))
    elsewhere = {**EVENT, "summary": "Stand-up, renamed elsewhere"}
    put(host, elsewhere)

    # The device sends its edit of the moved instance as its series' item: that instance changes, the rest of the
    # series keeps the change made elsewhere.
    device = Device(host, "IMEI:M6").session()
    device.send(alert(200, *CALENDAR, last=anchors[0], next_anchor=anchors[1]))
    edited = moved[1].replace("Stand-up, later", "Stand-up, moved on the device")
    reply = device.send(sync(*CALENDAR, item("Replace", "s", edited, kind="text/x-vcalendar")))
    assert item_codes(reply, "Replace") == [("s", "200")]
    both = {**elsewhere, "moved": {MOVED: {**EVENT["moved"][MOVED], "summary": "Stand-up, moved on the device"}}}
    assert read_event(caldav(host)[2]) == common("event", both)
    finished(device, reply)

    # The next sync brings the device the series as the server holds it, and the one after has nothing more.
    sent = []
    for n in (2, 3):
        again = Device(host, "IMEI:M6").session()
        assert again.send(alert(200, *CALENDAR, last=anchors[n - 1], next_anchor=anchors[n])).codes("Alert") == ["200"]
        reply = again.send(sync(*CALENDAR))
        sent.append({uri: data for command, uri, data in server_items(reply) if command == "Replace"})
        finished(again, reply)
    assert "Stand-up, renamed elsewhere" in sent[0]["s"] and "Stand-up, moved on the device" in sent[0]["m"], sent
    assert sent[1] == {}
