"""A client's items over raw SyncML POSTs: what is stored, what is answered, and what reaches another device."""
import base64
import quopri
import re
import xml.etree.ElementTree as ET

from syncml import WBXML_TYPE, Device, alert, status_for, sync

CARD = ("card", "./contacts")


def vcard(name, note=""):
    extra = f"NOTE:{note}\r\n" if note else ""
    return f"BEGIN:VCARD\r\nVERSION:2.1\r\nN:{name};\r\nFN:{name}\r\n{extra}END:VCARD\r\n"


def item(command, client_id, data, kind="text/x-vcard", b64=False, more=False, size=None):
    """One `Add` or `Replace` of one item."""
    form = "<Format xmlns='syncml:metinf'>b64</Format>" if b64 else ""
    declared = f"<Meta><Size xmlns='syncml:metinf'>{size}</Size></Meta>" if size is not None else ""
    body = base64.b64encode(data.encode()).decode() if b64 else f"<![CDATA[{data}]]>"
    return (f"<{command}><CmdID>{{cmd}}</CmdID><Meta><Type xmlns='syncml:metinf'>{kind}</Type>{form}</Meta>"
            f"<Item><Source><LocURI>{client_id}</LocURI></Source>{declared}<Data>{body}</Data>"
            f"{'<MoreData/>' if more else ''}</Item></{command}>")


def delete(client_id):
    return f"<Delete><CmdID>{{cmd}}</CmdID><Item><Source><LocURI>{client_id}</LocURI></Source></Item></Delete>"


def opened(host, device_id, store=CARD, mode=201):
    device = Device(host, device_id).session()
    device.send(alert(mode, *store, next_anchor="1"))
    return device


def stored(host, folder="Contacts", suffix=".VCF"):
    return sorted(path.read_bytes().decode() for path in (host.mailbox() / folder).glob(f"*{suffix}"))


def field(text, name):
    """A property's value, unfolded and decoded."""
    text = re.sub(r"=\r?\n", "", re.sub(r"\r?\n[ \t]", "", text))
    match = re.search(rf"^{name}((?:;[^:]*)?):(.*?)\r?$", text, re.M)
    if not match:
        return None
    value = match[2]
    return quopri.decodestring(value).decode() if "QUOTED-PRINTABLE" in match[1] else value


def item_codes(reply, command):
    return [(status.findtext("SourceRef"), status.findtext("Data")) for status in reply.statuses(command)]


def server_items(reply):
    """What the server's `Sync` commands carry: (command, client or server id, decoded data)."""
    found = []
    for command in reply.root.findall("SyncBody/Sync/*"):
        if command.tag not in ("Add", "Replace", "Delete"):
            continue
        for entry in command.findall("Item"):
            uri = entry.findtext("Target/LocURI") or entry.findtext("Source/LocURI")
            data = entry.findtext("Data") or ""
            if command.findtext("Meta/Format") == "b64":
                data = base64.b64decode(data).decode()
            found.append((command.tag, uri, data))
    return found


def test_items_are_stored_answered_and_mapped(host):
    device = opened(host, "IMEI:A")
    reply = device.send(sync(*CARD, item("Add", "1", vcard("Anna")) + item("Add", "1", vcard("Anna again")) +
                             item("Add", "2", "no card here") + item("Add", "3", vcard("Carl"), kind="text/x-vnote")))
    assert item_codes(reply, "Sync") == [("./contacts", "200")]
    assert item_codes(reply, "Add") == [("1", "201"), ("1", "418"), ("2", "500"), ("3", "500")]
    (mapping,) = reply.commands("Map")
    assert mapping.findtext("Target/LocURI") == "./contacts" and mapping.findtext("Source/LocURI") == "card"
    assert [(m.findtext("Target/LocURI"), m.findtext("Source/LocURI")[-4:]) for m in mapping.findall("MapItem")] == [
        ("1", ".VCF")]
    assert [field(text, "FN") for text in stored(host)] == ["Anna"]

    # The client's own change is not sent back to it.
    assert server_items(reply) == [] and reply.final


def test_an_id_that_another_device_gave_selects_nothing(host):
    first = opened(host, "IMEI:A")
    first.send(sync(*CARD, item("Add", "1", vcard("Anna"))))
    server_id = stored_ids(host)[0]

    other = opened(host, "IMEI:B")
    reply = other.send(sync(*CARD, item("Replace", "1", vcard("Bert")) + item("Replace", server_id, vcard("Carl")) +
                            delete("1")))
    assert item_codes(reply, "Replace") == [("1", "201"), (server_id, "201")]
    assert item_codes(reply, "Delete") == [("1", "200")]
    assert sorted(field(text, "FN") for text in stored(host)) == ["Anna", "Carl"]


def stored_ids(host, folder="Contacts", suffix=".VCF"):
    return sorted(path.name for path in (host.mailbox() / folder).glob(f"*{suffix}"))


def test_an_item_in_chunks_is_put_together_by_its_client_id(host):
    card = vcard("Long", note="a" * 300 + "é" + "b" * 300)
    size = len(card.encode())
    parts = [card[:200], card[200:401], card[401:]]
    device = opened(host, "IMEI:C")
    first = device.send(sync(*CARD, item("Add", "9", parts[0], more=True, size=size)), final=False)
    assert item_codes(first, "Add") == [(None, "213")] and not first.final
    # A whole item of another id in between is stored on its own, and the chunks go on.
    second = device.send(sync(*CARD, item("Add", "5", vcard("Other")) +
                              item("Add", "9", parts[1], more=True)), final=False)
    assert item_codes(second, "Add") == [("5", "201"), (None, "213")]
    assert [a.findtext("Data") for a in second.commands("Alert")] == ["222"]
    last = device.send(sync(*CARD, item("Add", "9", parts[2])))
    assert item_codes(last, "Add") == [("9", "201")] and last.final
    assert sorted(field(text, "NOTE") or "" for text in stored(host)) == ["", "a" * 300 + "é" + "b" * 300]

    # A declared size that the chunks do not reach stores nothing.
    short = opened(host, "IMEI:D")
    short.send(sync(*CARD, item("Add", "7", parts[0], more=True, size=size + 5)), final=False)
    ended = short.send(sync(*CARD, item("Add", "7", parts[1] + parts[2])))
    assert item_codes(ended, "Add") == [("7", "424")] and len(stored(host)) == 2

    # The last chunk may share its command with whole items, which are stored too.
    shared = opened(host, "IMEI:G")
    shared.send(sync(*CARD, item("Add", "8", parts[0], more=True, size=size)), final=False)
    tail = item("Add", "8", parts[1] + parts[2])
    extra = item("Add", "6", vcard("Extra"))
    together = tail.replace("</Add>", extra[extra.index("<Item>"):extra.index("</Add>")] + "</Add>")
    assert item_codes(shared.send(sync(*CARD, together)), "Add") == [("8", "201"), ("6", "201")]
    assert sorted(field(text, "FN") for text in stored(host)) == ["Extra", "Long", "Long", "Other"]


def test_a_refresh_from_the_client_replaces_the_store_once(host):
    device = opened(host, "IMEI:E")
    device.send(sync(*CARD, item("Add", "1", vcard("Anna")) + item("Add", "2", vcard("Bert"))))
    assert len(stored(host)) == 2

    refresh = opened(host, "IMEI:E", mode=203)
    reply = refresh.send(sync(*CARD, item("Add", "1", vcard("Anna")) + item("Add", "2", vcard("Bert"))), final=False)
    # The items come back as new, since the device's record of them went with them.
    assert item_codes(reply, "Add") == [("1", "201"), ("2", "201")]
    more = refresh.send(sync(*CARD, item("Add", "3", vcard("Carl"))))
    assert item_codes(more, "Add") == [("3", "201")] and not more.commands("Sync")
    assert sorted(field(text, "FN") for text in stored(host)) == ["Anna", "Bert", "Carl"]


def test_a_folder_that_cannot_be_opened_takes_nothing_and_moves_no_anchor(host):
    device = opened(host, "IMEI:F", mode=200)
    device.send(sync(*CARD))
    device.send(status_for("Sync", 200, source_ref="card", target_ref="./contacts", cmd_ref="3", msg_ref="2"))

    contacts = host.mailbox() / "Contacts"
    for path in contacts.iterdir():
        path.unlink()
    contacts.rmdir()
    contacts.write_text("not a folder")
    broken = device.session()
    broken.send(alert(200, *CARD, last="1", next_anchor="2"))
    reply = broken.send(sync(*CARD, item("Add", "1", vcard("Anna"))))
    assert item_codes(reply, "Sync") == [("./contacts", "500")] and not reply.statuses("Add")
    assert not reply.commands("Sync")
    # The anchors stayed where they were: the device may go on from its last good sync.
    assert device.session().send(alert(200, *CARD, last="1", next_anchor="3")).codes("Alert") == ["200"]


# SIF clients put their texts into the document as they stand.
SIF_EVENT = ("<appointment><AllDayEvent>0</AllDayEvent><Start>20270303T090000Z</Start><End>20270303T100000Z</End>"
             "<Subject>Review & plan</Subject><Location>Room 1</Location><Sensitivity>2</Sensitivity>"
             "</appointment>")
SIF_TASK = "<task><Subject>Call Anna</Subject><DueDate>20270310</DueDate><Importance>2</Importance></task>"


def sif_devinf(device_id):
    stores = "".join(f"<DataStore><SourceRef>{source}</SourceRef><Rx-Pref><CTType>{kind}</CTType><VerCT>1.0</VerCT>"
                     f"</Rx-Pref></DataStore>" for source, kind in
                     [("./calendar", "text/x-s4j-sife"), ("./tasks", "text/x-s4j-sift")])
    devinf = f"<DevInf xmlns='syncml:devinf'><VerDTD>1.2</VerDTD><DevID>{device_id}</DevID>{stores}</DevInf>"
    return (f"<Put><CmdID>{{cmd}}</CmdID><Meta><Type xmlns='syncml:metinf'>application/vnd.syncml-devinf+xml</Type>"
            f"</Meta><Item><Source><LocURI>./devinf12</LocURI></Source><Data>{devinf}</Data></Item></Put>")


def test_sif_events_and_tasks_go_both_ways(host):
    calendar, tasks = ("cal", "./calendar"), ("task", "./tasks")
    device = Device(host, "IMEI:SIF").session()
    device.send(sif_devinf("IMEI:SIF"), alert(201, *calendar, next_anchor="1"), alert(201, *tasks, next_anchor="1"))
    reply = device.send(sync(*calendar, item("Add", "e1", SIF_EVENT, kind="text/x-s4j-sife", b64=True)),
                        sync(*tasks, item("Add", "t1", SIF_TASK, kind="text/x-s4j-sift", b64=True)))
    assert item_codes(reply, "Add") == [("e1", "201"), ("t1", "201")]
    assert len(stored_ids(host, "Calendar", ".CAL")) == 1 and len(stored_ids(host, "Tasks", ".TSK")) == 1

    other = Device(host, "IMEI:SIF2").session()
    other.send(sif_devinf("IMEI:SIF2"), alert(201, *calendar, next_anchor="1"), alert(201, *tasks, next_anchor="1"))
    received = server_items(other.send(sync(*calendar), sync(*tasks)))
    assert [(command, data.split("?>")[-1].strip().split(">")[0]) for command, _, data in received] == [("Add", "<appointment"), ("Add", "<task")]
    event, task = (ET.fromstring(data.encode()) for _, _, data in received)
    assert (event.findtext("Subject"), event.findtext("Sensitivity"), event.findtext("Start")) == (
        "Review & plan", "2", "20270303T090000Z")
    assert (task.findtext("Subject"), task.findtext("Importance")) == ("Call Anna", "2")


def vcalendar(block, uid, summary):
    times = "DTSTART:20270101T100000Z\r\nDTEND:20270101T110000Z\r\n" if block == "VEVENT" else ""
    return (f"BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:{block}\r\nUID:{uid}\r\n{times}SUMMARY:{summary}\r\n"
            f"END:{block}\r\nEND:VCALENDAR\r\n")


def calendar_with_tasks_devinf(device_id):
    """A device whose one calendar also holds its tasks, as its capabilities show."""
    values = "".join(f"<ValEnum>{value}</ValEnum>" for value in ("VCALENDAR", "VEVENT", "VTODO"))
    plain = "".join(f"<Property><PropName>{name}</PropName></Property>"
                    for name in ("VERSION", "UID", "SUMMARY", "DTSTART", "DTEND", "DUE"))
    capability = (f"<CTCap><CTType>text/x-vcalendar</CTType><VerCT>1.0</VerCT><Property><PropName>BEGIN</PropName>"
                  f"{values}</Property><Property><PropName>END</PropName>{values}</Property>{plain}</CTCap>")
    devinf = (f"<DevInf xmlns='syncml:devinf'><VerDTD>1.2</VerDTD><DevID>{device_id}</DevID><DataStore><SourceRef>"
              f"./calendar</SourceRef><Rx-Pref><CTType>text/x-vcalendar</CTType><VerCT>1.0</VerCT></Rx-Pref>"
              f"{capability}</DataStore></DevInf>")
    return (f"<Put><CmdID>{{cmd}}</CmdID><Meta><Type xmlns='syncml:metinf'>application/vnd.syncml-devinf+xml</Type>"
            f"</Meta><Item><Source><LocURI>./devinf12</LocURI></Source><Data>{devinf}</Data></Item></Put>")


def test_a_calendar_that_carries_tasks_takes_and_gives_both(host):
    calendar, tasks = ("cal", "./calendar"), ("task", "./tasks")
    first = Device(host, "IMEI:T1").session()
    first.send(alert(201, *calendar, next_anchor="1"), alert(201, *tasks, next_anchor="1"))
    kind = "text/x-vcalendar"
    first.send(sync(*calendar, item("Add", "e", vcalendar("VEVENT", "ev", "Event"), kind=kind)),
               sync(*tasks, "".join(item("Add", f"t{n}", vcalendar("VTODO", f"t{n}", f"Task {n} " + "x" * 400),
                                         kind=kind) for n in range(4))))
    assert len(stored_ids(host, "Tasks", ".TSK")) == 4

    # A task sent into the calendar is stored as a task, and mapped as one.
    device = Device(host, "IMEI:T2").session()
    device.send(calendar_with_tasks_devinf("IMEI:T2"), alert(201, *calendar, next_anchor="1"), max_msg_size=2500)
    reply = device.send(sync(*calendar, item("Add", "mine", vcalendar("VTODO", "m", "Mine"), kind="text/calendar")),
                        max_msg_size=2500)
    assert item_codes(reply, "Add") == [("mine", "201")]
    (mapping,) = reply.commands("Map")
    assert mapping.findtext("MapItem/Source/LocURI").endswith(".TSK")
    assert len(stored_ids(host, "Tasks", ".TSK")) == 5 and len(stored_ids(host, "Calendar", ".CAL")) == 1

    # The server's event and the other device's tasks come in the calendar, over as many messages as they need.
    sent, messages = [], 0
    while True:
        messages += 1
        sent += [uri for command, uri, data in server_items(reply) if command == "Add" and "END:VCALENDAR" in data]
        if reply.final or messages > 20:
            break
        more = "<Alert><CmdID>{cmd}</CmdID><Data>222</Data><Item><Target><LocURI>x</LocURI></Target></Item></Alert>"
        reply = device.send(more, max_msg_size=2500)
    assert messages > 2 and reply.final
    assert sorted(uri[-4:] for uri in sent) == [".CAL", ".TSK", ".TSK", ".TSK", ".TSK"]


def test_a_slow_sync_sends_all_that_the_client_does_not_name(host):
    device = opened(host, "IMEI:W")
    device.send(sync(*CARD, item("Add", "1", vcard("Anna")) + item("Add", "2", vcard("Bert"))))
    # The device lost Bert, and says so by naming only Anna in its next slow sync.
    again = opened(host, "IMEI:W")
    reply = again.send(sync(*CARD, item("Replace", "1", vcard("Anna"))))
    assert item_codes(reply, "Replace") == [("1", "200")]
    assert [(command, field(data, "FN")) for command, _, data in server_items(reply)] == [("Add", "Bert")]
    assert len(stored(host)) == 2


def test_a_sync_in_wbxml_carries_every_character(host):
    note = "Tom & Jerry <both> ]]> Zoë"
    card = vcard("Zoë", note).replace("]]>", "]]]]><![CDATA[>")
    device = Device(host, "IMEI:W").session()
    device.send(alert(201, *CARD, next_anchor="1"), content_type=WBXML_TYPE)
    reply = device.send(sync(*CARD, item("Add", "1", card)), content_type=WBXML_TYPE)
    assert item_codes(reply, "Add") == [("1", "201")]
    (text,) = stored(host)
    assert field(text, "NOTE") == note and field(text, "FN") == "Zoë"

    # Another device gets it back whole, in WBXML and in XML. The independent decoder cannot write "]]>" into a
    # section, so the WBXML answer is looked at as bytes.
    wbxml_device = Device(host, "IMEI:W2").session()
    wbxml_device.send(alert(201, *CARD, next_anchor="1"), content_type=WBXML_TYPE)
    answer = wbxml_device.send(sync(*CARD), content_type=WBXML_TYPE, decode=False)
    assert answer.status == 200 and b":Tom & Jerry <both> ]]> Zo=C3=AB\r\n" in answer.body
    xml_device = Device(host, "IMEI:X2").session()
    xml_device.send(alert(201, *CARD, next_anchor="1"))
    (sent,) = server_items(xml_device.send(sync(*CARD)))
    assert sent[0] == "Add" and field(sent[2], "NOTE") == note and field(sent[2], "FN") == "Zoë"


def test_an_item_sent_in_chunks_goes_on_after_a_message_with_no_room(host):
    note = "".join(f"line {n} é " for n in range(600))
    opened(host, "IMEI:L1").send(sync(*CARD, item("Add", "1", vcard("Long", note=note))))
    device = Device(host, "IMEI:L2").session()
    device.send(alert(201, *CARD, next_anchor="1"), max_msg_size=2000)
    reply = device.send(sync(*CARD), max_msg_size=2000, final=True)
    more = "<Alert><CmdID>{cmd}</CmdID><Data>222</Data><Item><Target><LocURI>x</LocURI></Target></Item></Alert>"
    chunks, sizes = [], []
    for message in range(40):
        for command in reply.root.findall("SyncBody/Sync/Add"):
            chunks.append(command.findtext("Item/Data") or "")
            sizes += [size.text for size in command.iter("Size")]
        if reply.final:
            break
        # The statuses of a message that asks for much leave no room for the item; the next one goes on with it.
        reply = device.send(*[more] * (30 if message == 1 else 1), max_msg_size=2000)
    assert reply.final and len(chunks) > 3 and len(sizes) == 1
    whole = "".join(chunks)
    assert whole.count("BEGIN:VCARD") == 1 and whole.rstrip().endswith("END:VCARD")
