"""Calendars and cards as real clients write them, each under the name its client chose: what is put is read back
with the same meaning, under the same href, from GET, the listings and both reports, and an edit and a delete
through that href act on it."""
import datetime
import pathlib
import urllib.parse
import xml.etree.ElementTree as ElementTree

import icalendar
import pytest
import vobject

from host import INDEX_FORMS, JO

CORPUS = pathlib.Path(__file__).parent / "dav_corpus"
CALENDAR = f"/dav/calendars/user/{JO}/Calendar/"
TASKS = f"/dav/calendars/user/{JO}/Tasks/"
BOOK = f"/dav/addressbooks/user/{JO}/Contacts/"
DAV, CALDAV, CARDDAV = "{DAV:}", "{urn:ietf:params:xml:ns:caldav}", "{urn:ietf:params:xml:ns:carddav}"
PROPS = "<D:prop><D:getetag/>{data}</D:prop>"
CALENDAR_DATA, ADDRESS_DATA = "<C:calendar-data/>", "<C:address-data/>"
CALENDAR_NS = 'xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav"'
CARD_NS = 'xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:carddav"'


def corpus(suffix):
    return sorted(CORPUS.glob(f"*{suffix}"))


def href(collection, file):
    """The href that a client puts the file to: its name, percent-encoded."""
    return collection + urllib.parse.quote(file.name, safe="@")


def instant(value):
    """A date stays a date; a time becomes the instant it names."""
    if isinstance(value, datetime.datetime):
        return value.astimezone(datetime.timezone.utc) if value.tzinfo else value
    return value


def every(component, name):
    """The values of a property that may be given once or more."""
    values = component.get(name, [])
    return values if isinstance(values, list) else [values]


def calendar_meaning(text):
    """What each component of a calendar says, by UID and RECURRENCE-ID, with its times as instants."""
    components = {}
    for component in icalendar.Calendar.from_ical(text).walk():
        if component.name not in ("VEVENT", "VTODO"):
            continue
        recurrence = component.get("RECURRENCE-ID")
        key = (str(component["UID"]), instant(recurrence.dt) if recurrence else None)
        times = {name: instant(component[name].dt) for name in ("DTSTART", "DTEND", "DUE") if name in component}
        components[key] = {
            **times,
            **{name: str(component[name]) for name in ("SUMMARY", "LOCATION", "DESCRIPTION") if name in component},
            "RRULE": dict(component["RRULE"]) if "RRULE" in component else None,
            "EXDATE": sorted(instant(day.dt) for entry in every(component, "EXDATE") for day in entry.dts),
            "ATTENDEE": sorted((str(attendee).lower(), attendee.params.get("CN"), attendee.params.get("PARTSTAT"))
                               for attendee in every(component, "ATTENDEE")),
            "VALARM": sorted((str(alarm["ACTION"]), str(alarm["TRIGGER"].dt)) for alarm in component.subcomponents
                             if alarm.name == "VALARM"),
        }
    return components


def card_meaning(text):
    """What a card says, read the way a client reads it, whatever its version."""
    card = vobject.readOne(text)
    values = {}
    for name in ("uid", "fn", "org"):
        if name in card.contents:
            value = card.contents[name][0].value
            values[name] = ";".join(value) if isinstance(value, list) else value
    values["n"] = str(card.n.value) if "n" in card.contents else None
    for name in ("email", "tel"):
        values[name] = sorted({line.value.replace(" ", "") for line in card.contents.get(name, [])})
    values["adr"] = sorted((line.value.street, line.value.city, line.value.code) for line in card.contents.get("adr", []))
    members = card.contents.get("x-addressbookserver-member", [])
    values["members"] = sorted(line.value.lower() for line in members)
    return values


def responses(answer):
    """Each response of a multistatus by its href: its entity tag and its data."""
    assert answer.status == 207, answer.text
    found = {}
    for response in ElementTree.fromstring(answer.body).findall(f"{DAV}response"):
        data = response.find(f".//{CALDAV}calendar-data")
        if data is None:
            data = response.find(f".//{CARDDAV}address-data")
        found[response.findtext(f"{DAV}href")] = (response.findtext(f".//{DAV}getetag"),
                                                  data.text if data is not None else None)
    return found


def listings(host, collection, namespace, query, multiget, data, hrefs):
    """The items of a collection as PROPFIND, the query and the multiget of `hrefs` give them."""
    body = f'<D:propfind xmlns:D="DAV:">{PROPS.format(data="")}</D:propfind>'
    listed = responses(host.request("PROPFIND", collection, body, {"Depth": "1"}))
    listed.pop(collection)
    queried = responses(host.request("REPORT", collection, f"<C:{query} {namespace}>{PROPS.format(data=data)}</C:{query}>",
                                     {"Depth": "1"}))
    wanted = "".join(f"<D:href>{wanted}</D:href>" for wanted in hrefs)
    fetched = responses(host.request(
        "REPORT", collection, f"<C:{multiget} {namespace}>{PROPS.format(data=data)}{wanted}</C:{multiget}>",
        {"Depth": "1"}))
    return listed, queried, fetched


def calendar_listings(host, collection, hrefs=()):
    return listings(host, collection, CALENDAR_NS, "calendar-query", "calendar-multiget", CALENDAR_DATA, hrefs)


KINDS = [
    pytest.param(CALENDAR, ".ics", calendar_meaning, CALENDAR_NS, "calendar-query", "calendar-multiget", CALENDAR_DATA,
                 id="events"),
    pytest.param(BOOK, ".vcf", card_meaning, CARD_NS, "addressbook-query", "addressbook-multiget", ADDRESS_DATA,
                 id="cards"),
]


@pytest.mark.parametrize("collection, suffix, meaning, namespace, query, multiget, data", KINDS)
def test_items_keep_their_names_and_meaning(host, collection, suffix, meaning, namespace, query, multiget, data):
    files = [file for file in corpus(suffix) if collection != CALENDAR or "VEVENT" in file.read_text()]
    # Groups after the cards they name, which they keep by id.
    files.sort(key=lambda file: "KIND:group" in file.read_text())
    sent = {href(collection, file): file.read_text(encoding="utf-8") for file in files}
    for target, text in sent.items():
        assert host.request("PUT", target, text, {"If-None-Match": "*"}).status == 201, target
        assert host.request("PUT", target, text, {"If-None-Match": "*"}).status == 412, target

    tags = {}
    for target, text in sent.items():
        got = host.request("GET", target)
        assert got.status == 200, target
        assert meaning(got.text) == meaning(text), target
        tags[target] = got.headers["ETag"]
        head = host.request("HEAD", target)
        assert (head.status, head.body, head.headers["ETag"]) == (200, b"", tags[target])
        assert int(head.headers["Content-Length"]) == len(got.body)

    listed, queried, fetched = listings(host, collection, namespace, query, multiget, data, sent)
    # A group is listed with a tag of its kind, not yet with the one that GET gives it.
    groups = {target for target, text in sent.items() if "KIND:group" in text}
    for answer in (listed, queried, fetched):
        assert set(answer) == set(tags)
        assert {target: tag for target, (tag, _) in answer.items() if target not in groups} == {
            target: tag for target, tag in tags.items() if target not in groups}
    for answer in (queried, fetched):
        assert all(meaning(text) == meaning(sent[target]) for target, (_, text) in answer.items())

    # An edit through the href, under the tag that the client holds, and a delete under the new one.
    target, text = next(iter(sent.items()))
    edited = text.replace("SUMMARY:", "SUMMARY:Edited ", 1) if suffix == ".ics" else text.replace("FN:", "FN:Edited ")
    assert host.request("PUT", target, edited, {"If-Match": tags[target]}).status == 204
    assert host.request("PUT", target, text, {"If-Match": tags[target]}).status == 412
    got = host.request("GET", target)
    assert meaning(got.text) == meaning(edited) and got.headers["ETag"] != tags[target]
    assert host.request("DELETE", target, headers={"If-Match": got.headers["ETag"]}).status == 204
    assert host.request("GET", target).status == 404
    assert host.request("DELETE", target).status == 404
    listed, _, _ = listings(host, collection, namespace, query, multiget, data, sent)
    assert sorted(listed) == sorted(other for other in sent if other != target)

    # The names are the index's, so they outlive the process.
    host.restart()
    assert all(host.request("GET", other).status == 200 for other in sent if other != target)


def test_a_task_keeps_its_name(host):
    (file,) = [file for file in corpus(".ics") if "VTODO" in file.read_text()]
    target, text = href(TASKS, file), file.read_text(encoding="utf-8")
    assert host.request("PUT", target, text).status == 201
    got = host.request("GET", target)
    assert got.status == 200 and calendar_meaning(got.text) == calendar_meaning(text)
    listed, queried, _ = calendar_listings(host, TASKS)
    assert list(listed) == list(queried) == [target]
    assert host.request("DELETE", target).status == 204 and host.request("GET", target).status == 404


def test_the_id_and_uid_forms_still_name_an_item(host):
    file = CORPUS / "0c6f7a52-3d1e-4b8a-9f43-1e2a6d7c9b10.ics"
    text = file.read_text(encoding="utf-8").replace("0c6f7a52-3d1e-4b8a-9f43-1e2a6d7c9b10", "series-uid")
    assert host.request("PUT", CALENDAR + "chosen.ics", text).status == 201
    tag = host.request("GET", CALENDAR + "chosen.ics").headers["ETag"]
    stored = tag.strip('"').rsplit("-", 1)[0]
    for alias in (stored, "series-uid.ics"):
        got = host.request("GET", CALENDAR + alias)
        assert got.status == 200 and got.headers["ETag"] == tag, alias
    listed, _, _ = calendar_listings(host, CALENDAR)
    assert list(listed) == [CALENDAR + "chosen.ics"]

    # An item that came another way, here an import, is known by its id.
    imported = text.replace("series-uid", "imported-uid")
    assert host.request("PUT", f"/calendars/{JO}/", imported).status == 201
    listed, _, _ = calendar_listings(host, CALENDAR)
    (other,) = set(listed) - {CALENDAR + "chosen.ics"}
    assert other.endswith(".CAL") and "imported-uid" in host.request("GET", other).text

    # A PUT to another name of a UID that an item holds takes nothing over: it is told which item holds it.
    refused = host.request("PUT", CALENDAR + "renamed.ics", text)
    assert refused.status == 403 and f"<D:href>{CALENDAR}chosen.ics</D:href>" in refused.text
    assert host.request("GET", CALENDAR + "chosen.ics").headers["ETag"] == tag
    assert host.request("GET", CALENDAR + "renamed.ics").status == 404


@pytest.mark.parametrize("name, verbatim", [
    ("0c6f7a52-3d1e-4b8a-9f43-1e2a6d7c9b10.ics", False),
    ("as-stored.ics", True),
])
def test_a_new_item_is_tagged_only_when_stored_as_sent(host, name, verbatim):
    """A client that is given a tag takes the text it sent for the stored one, so the tag comes only with that text."""
    text = (CORPUS / "0c6f7a52-3d1e-4b8a-9f43-1e2a6d7c9b10.ics").read_text(encoding="utf-8")
    if verbatim:
        # What the calendar comes back as: put that, and it is stored as it was sent.
        assert host.request("PUT", CALENDAR + "first.ics", text).status == 201
        text = host.request("GET", CALENDAR + "first.ics").text
        assert host.request("DELETE", CALENDAR + "first.ics").status == 204
    put = host.request("PUT", CALENDAR + name, text)
    assert put.status == 201 and ("ETag" in put.headers) == verbatim
    if verbatim:
        got = host.request("GET", CALENDAR + name)
        assert got.headers["ETag"] == put.headers["ETag"] and got.text == text


@pytest.mark.parametrize("collection, file", [
    (CALENDAR, "E1B5A7C4-2F3D-4C9E-8A61-7B0D3E5F9A22.ics"),
    (BOOK, "f81d4fae-7dec-11d0-a765-00a0c91e6bf6-ann.vcf"),
    (BOOK, "C0FFEE00-1111-2222-3333-444455556666.vcf"),
    ("/MyFiles/", "E1B5A7C4-2F3D-4C9E-8A61-7B0D3E5F9A22.ics"),
])
def test_a_client_that_holds_the_version_gets_304(host, collection, file):
    target = collection + file
    assert host.request("PUT", target, (CORPUS / file).read_text(encoding="utf-8")).status == 201
    got = host.request("GET", target)
    tag = got.headers["ETag"]
    past, future = "Sat, 01 Jan 2000 00:00:00 GMT", "Fri, 01 Jan 2100 00:00:00 GMT"
    for headers, status in [({"If-None-Match": tag}, 304), ({"If-None-Match": f"W/{tag}"}, 304),
                            ({"If-None-Match": '"other", ' + tag}, 304), ({"If-None-Match": "*"}, 304),
                            ({"If-None-Match": '"other"'}, 200), ({"If-Modified-Since": future}, 304),
                            ({"If-Modified-Since": past}, 200), ({"If-Modified-Since": "yesterday"}, 200),
                            ({"If-None-Match": '"other"', "If-Modified-Since": future}, 200)]:
        for method in ("GET", "HEAD"):
            answer = host.request(method, target, headers=headers)
            assert answer.status == status, (method, headers)
            assert answer.body == (got.body if status == 200 and method == "GET" else b"")
            assert answer.headers["ETag"] == tag


def test_overwrite_f_keeps_what_the_destination_holds(host):
    files = "/MyFiles/"
    for name in ("a.txt", "b.txt"):
        assert host.request("PUT", files + name, name).status == 201
    assert host.request("MKCOL", files + "Folder").status == 201
    for method in ("MOVE", "COPY"):
        for target in ("b.txt", "Folder"):
            headers = {"Destination": host.url + files + target, "Overwrite": "F"}
            assert host.request(method, files + "a.txt", headers=headers).status == 412, (method, target)
    assert host.request("GET", files + "a.txt").text == "a.txt"
    assert host.request("GET", files + "b.txt").text == "b.txt"
    moved = host.request("MOVE", files + "a.txt", headers={"Destination": host.url + files + "b.txt", "Overwrite": "T"})
    assert moved.status == 204 and host.request("GET", files + "b.txt").text == "a.txt"


@pytest.mark.parametrize("settings, rebuilt", [(INDEX_FORMS["dom"], False), (INDEX_FORMS["streamed"], False), (None, True)],
                         ids=["whole-index", "streamed-index", "index-rebuilt-from-the-files"])
def test_names_outlive_the_process(start_host, settings, rebuilt):
    host = start_host(settings=settings)
    events = {href(CALENDAR, file): file.read_text(encoding="utf-8") for file in corpus(".ics")
              if "VEVENT" in file.read_text()}
    card = CORPUS / "f81d4fae-7dec-11d0-a765-00a0c91e6bf6-ann.vcf"
    for target, text in [*events.items(), (href(BOOK, card), card.read_text(encoding="utf-8"))]:
        assert host.request("PUT", target, text).status == 201
    # An edit after the others rewrites the index's tail.
    first = next(iter(events))
    tag = host.request("GET", first).headers["ETag"]
    assert host.request("PUT", first, events[first].replace("SUMMARY:", "SUMMARY:Edited ", 1),
                        {"If-Match": tag}).status == 204

    host.stop()
    if rebuilt:
        # An appointment's file repeats its name; a card's has no place for it.
        for index in (host.mailbox() / "Calendar").glob("_index*"):
            index.unlink()
    host.start()
    listed, _, _ = calendar_listings(host, CALENDAR)
    assert sorted(listed) == sorted(events)
    assert "SUMMARY:Edited " in host.request("GET", first).text
    assert host.request("GET", href(BOOK, card)).status == 200


def test_head_answers_as_get_does(host):
    apple = CORPUS / "E1B5A7C4-2F3D-4C9E-8A61-7B0D3E5F9A22.ics"
    card = CORPUS / "f81d4fae-7dec-11d0-a765-00a0c91e6bf6-ann.vcf"
    for target, file in [(href(CALENDAR, apple), apple), (href(BOOK, card), card), ("/MyFiles/notes.txt", apple)]:
        assert host.request("PUT", target, file.read_text(encoding="utf-8")).status == 201
    for url in ["/", "/calendar", "/contacts", CALENDAR, href(CALENDAR, apple), CALENDAR + "missing.ics", BOOK,
                href(BOOK, card), "/MyFiles/notes.txt", f"/calendars/{JO}/"]:
        got, head = host.request("GET", url), host.request("HEAD", url)
        assert (head.status, head.body) == (got.status, b""), url
        if got.status == 200:
            assert head.headers["Content-Length"] == str(len(got.body)), url
            assert head.headers["ETag"] == got.headers["ETag"], url
