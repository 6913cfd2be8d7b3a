"""The DAV framework as clients meet it: discovery, PROPFIND listings, principal reports and what a stranger sees."""
import xml.etree.ElementTree as ElementTree

import caldav
import pytest

from host import JO, PASSWORD, basic
from shares import AL

HOME = "/dav/calendars/user/jo@example.test/"
EVENT = (
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:{uid}\r\n"
    "DTSTART:20270105T100000Z\r\nDTEND:20270105T110000Z\r\nSUMMARY:{summary}\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"
)
PROPS = (
    '<?xml version="1.0"?><D:propfind xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav">'
    "<D:prop><D:resourcetype/><D:getetag/><D:getcontenttype/><D:displayname/>"
    "<C:supported-calendar-component-set/></D:prop></D:propfind>"
)


def propfind(host, path, depth="0", body=PROPS, **arguments):
    return host.request("PROPFIND", path, body, {"Depth": depth}, **arguments)


def responses(answer):
    """(href, {property tag: element}) for each response, from a strict parser."""
    assert answer.status == 207, answer.text
    found = []
    for response in ElementTree.fromstring(answer.body).findall("{DAV:}response"):
        properties = {}
        for propstat in response.findall("{DAV:}propstat"):
            if "200" in propstat.findtext("{DAV:}status"):
                properties.update({child.tag: child for child in propstat.find("{DAV:}prop")})
        found.append((response.findtext("{DAV:}href"), properties))
    return found


def resource_types(properties):
    return {child.tag for child in properties["{DAV:}resourcetype"]}


@pytest.fixture
def dav(start_host):
    return start_host(mailboxes=(JO, AL))


def import_event(host, uid, summary="Planning"):
    assert host.request("PUT", "/calendars/jo@example.test/", EVENT.format(uid=uid, summary=summary)).status == 201


def test_python_caldav_finds_the_principal_home_set_and_calendars_from_the_dav_root(dav):
    client = caldav.DAVClient(f"http://127.0.0.1:{dav.port}/dav/", username=JO, password=PASSWORD)
    principal = client.principal()
    assert str(principal.url).endswith("/tessaroute/principals/jo@example.test/")
    assert str(principal.calendar_home_set.url).replace("%40", "@").endswith(HOME)
    calendars = {str(calendar.url).replace("%40", "@").removeprefix(f"http://127.0.0.1:{dav.port}"): calendar
                 for calendar in principal.calendars()}
    assert set(calendars) == {HOME + "Calendar/", HOME + "Tasks/"}
    assert calendars[HOME + "Calendar/"].name == "Calendar [jo]"


def test_a_home_set_lists_its_collections_then_the_scheduling_boxes_then_itself(dav):
    listing = responses(propfind(dav, HOME, "1"))
    assert [href for href, _ in listing] == [HOME + "Calendar/", HOME + "Tasks/", HOME + "Inbox%24/",
                                             HOME + "Outbox%24/", HOME]
    properties = dict(listing)
    calendar_tag = "{urn:ietf:params:xml:ns:caldav}calendar"
    assert calendar_tag in resource_types(properties[HOME + "Calendar/"])
    assert calendar_tag not in resource_types(properties[HOME])
    components = {href: [comp.get("name") for comp in props["{urn:ietf:params:xml:ns:caldav}supported-calendar-component-set"]]
                  for href, props in listing if href in (HOME + "Calendar/", HOME + "Tasks/")}
    assert components == {HOME + "Calendar/": ["VEVENT"], HOME + "Tasks/": ["VTODO"]}
    assert [href for href, _ in responses(propfind(dav, HOME, "0"))] == [HOME]


def test_a_calendar_lists_its_items_and_each_item_answers_with_the_same_tag(dav):
    import_event(dav, "first@example.test")
    listing = dict(responses(propfind(dav, HOME + "Calendar/", "1")))
    items = {href: props for href, props in listing.items() if href != HOME + "Calendar/"}
    assert len(items) == 1
    (href, properties), = items.items()
    assert href.startswith(HOME + "Calendar/") and href.endswith(".CAL")
    # What a listing says of the item's type is what a GET of it sends.
    assert properties["{DAV:}getcontenttype"].text == dav.request("GET", href).headers["Content-Type"]
    assert properties["{DAV:}getcontenttype"].text.startswith("text/calendar")
    tag = properties["{DAV:}getetag"].text
    assert tag.startswith('"') and tag.endswith('"')

    (single_href, single), = responses(propfind(dav, href))
    assert (single_href, single["{DAV:}getetag"].text) == (href, tag)
    assert propfind(dav, HOME + "Calendar/MISSING.CAL").status == 404

    import_event(dav, "second@example.test")
    assert len(responses(propfind(dav, HOME + "Calendar/", "1"))) == 3
    assert len(responses(propfind(dav, HOME + "Calendar/", "infinity"))) == 3


def test_propfind_refuses_what_it_cannot_answer_and_options_name_no_locking(dav):
    for body in ('<D:propertyupdate xmlns:D="DAV:"/>', "<propfind><prop/></propfind>", "not xml"):
        assert propfind(dav, HOME + "Calendar/", "1", body).status == 400, body
    assert propfind(dav, HOME + "Calendar/", "1", "").status == 207

    # A walk of the roots and home-sets stops at their collections, so asking for every level is refused.
    for url in ("/", HOME, "/dav/addressbooks/user/jo@example.test/", "/MyFiles/"):
        refused = propfind(dav, url, "infinity")
        assert refused.status == 403, url
        assert [child.tag for child in ElementTree.fromstring(refused.body)] == ["{DAV:}propfind-finite-depth"]
    for url in (HOME, "/MyFiles/"):
        classes = [token.strip() for token in dav.request("OPTIONS", url).headers["DAV"].split(",")]
        assert classes[0] == "1" and "2" not in classes


def test_the_collection_tag_moves_when_an_item_is_added(dav):
    body = '<propfind xmlns="DAV:"><prop><getctag xmlns="http://calendarserver.org/ns/"/></prop></propfind>'
    tag = lambda: responses(propfind(dav, HOME + "Calendar/", body=body))[0][1]["{http://calendarserver.org/ns/}getctag"].text
    before = tag()
    import_event(dav, "tagged@example.test")
    assert tag() != before


def test_a_stranger_learns_only_where_to_log_in(dav):
    body = '<propfind xmlns="DAV:"><prop><current-user-principal/><owner/></prop></propfind>'
    (href, properties), = responses(propfind(dav, "/", body=body, user=None))
    assert properties["{DAV:}current-user-principal"].findtext("{DAV:}href") == "/tessaroute/principals/users/"
    assert "{DAV:}owner" not in properties
    assert propfind(dav, "/dav/", user=None).status == 401
    assert propfind(dav, HOME + "Calendar/", user=None).status == 401


def test_the_root_offers_the_file_area(dav):
    assert "/MyFiles/" in [href for href, _ in responses(propfind(dav, "/", "1"))]
    dav.configure(service={"File Root Enabled": 0})
    dav.restart()
    assert "/MyFiles/" not in [href for href, _ in responses(propfind(dav, "/", "1"))]


def test_the_principal_collection_lists_and_searches_the_postoffice(dav):
    listing = responses(propfind(dav, "/tessaroute/principals/", "1"))
    hrefs = [href for href, _ in listing]
    assert {"/tessaroute/principals/jo@example.test/", "/tessaroute/principals/al@example.test/"} <= set(hrefs)

    search = (
        '<?xml version="1.0"?><D:principal-property-search xmlns:D="DAV:"><D:property-search><D:prop>'
        "<D:displayname/></D:prop><D:match>al@example.test</D:match></D:property-search>"
        "<D:prop><D:displayname/><D:principal-URL/></D:prop></D:principal-property-search>"
    )
    found = responses(dav.request("REPORT", "/tessaroute/principals/", search, {"Depth": "0"}))
    assert [href for href, _ in found] == ["/tessaroute/principals/al@example.test/"]
    assert found[0][1]["{DAV:}principal-URL"].findtext("{DAV:}href") == "/tessaroute/principals/al@example.test/"

    assert dav.request("REPORT", "/tessaroute/principals/", "not xml").status == 403


def test_a_calendar_report_of_a_kind_nobody_asks_for_is_an_empty_multistatus(dav):
    body = '<?xml version="1.0"?><D:acl-principal-prop-set xmlns:D="DAV:"/>'
    assert responses(dav.request("REPORT", HOME + "Calendar/", body)) == []
    expand = '<?xml version="1.0"?><D:expand-property xmlns:D="DAV:"/>'
    assert [href for href, _ in responses(dav.request("REPORT", HOME + "Calendar/", expand))] == [
        "/tessaroute/principals/jo@example.test/"]


def test_with_caldav_off_a_calendar_is_refused(dav):
    dav.configure(service={"CALDAV Status": 0})
    dav.restart()
    assert propfind(dav, "/calendar").status == 403  # a right login is not asked for its password again
    assert dav.request("GET", "/calendars/jo@example.test/team.ics", user=None).status == 401


def test_groupdav_finds_every_collection_at_the_root(dav):
    dav.configure(service={"GroupDAV Status": 1})
    dav.restart()
    listing = dict(responses(propfind(dav, "/", "1")))
    assert {HOME + "Calendar/", HOME + "Tasks/", "/dav/addressbooks/user/jo@example.test/Contacts/"} <= set(listing)
    contacts = listing["/dav/addressbooks/user/jo@example.test/Contacts/"]
    assert "{urn:ietf:params:xml:ns:carddav}addressbook" in resource_types(contacts)


def test_groupdav_names_each_collections_kind_and_is_off_by_default(dav):
    body = ('<propfind xmlns="DAV:" xmlns:G="http://groupdav.org/"><prop><resourcetype/><G:component-set/></prop>'
            "</propfind>")
    assert not [href for href, _ in responses(propfind(dav, "/", "1", body=body)) if href.startswith("/dav/")]
    dav.configure(service={"GroupDAV Status": 1})
    dav.restart()
    kinds = {href: properties["{http://groupdav.org/}component-set"].text
             for href, properties in responses(propfind(dav, "/", "1", body=body))}
    assert kinds[HOME + "Calendar/"] == "VEVENT" and kinds[HOME + "Tasks/"] == "VTODO"
    assert kinds["/dav/addressbooks/user/jo@example.test/Contacts/"] == "VCARD"


def test_an_address_book_home_set_lists_its_address_books(dav):
    books = "/dav/addressbooks/user/jo@example.test/"
    body = '<propfind xmlns="DAV:"><prop><resourcetype/><displayname/></prop></propfind>'
    listing = responses(propfind(dav, books, "1", body=body))
    assert [href for href, _ in listing] == [books + "Contacts/", books]
    properties = dict(listing)
    addressbook = "{urn:ietf:params:xml:ns:carddav}addressbook"
    assert addressbook in resource_types(properties[books + "Contacts/"])
    assert addressbook not in resource_types(properties[books])
    assert properties[books]["{DAV:}displayname"].text == "AddressBooks [jo@example.test]"


def test_a_task_is_described_as_a_task(dav):
    todo = ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VTODO\r\nUID:todo-1\r\nSUMMARY:Call\r\n"
            "END:VTODO\r\nEND:VCALENDAR\r\n")
    assert dav.request("PUT", "/calendars/jo@example.test/", todo).status == 201
    listing = [href for href, _ in responses(propfind(dav, HOME + "Tasks/", "1")) if href != HOME + "Tasks/"]
    assert len(listing) == 1 and listing[0].endswith(".TSK")
    (href, properties), = responses(propfind(dav, listing[0]))
    assert href == listing[0] and properties["{DAV:}getcontenttype"].text.startswith("text/calendar")
    assert properties["{DAV:}getcontenttype"].text == dav.request("GET", href).headers["Content-Type"]


def test_a_folder_whose_name_holds_a_dot_is_a_collection(dav):
    folder = dav.mailbox() / "Team.2027"
    folder.mkdir()
    (folder / "_options.xml").write_text("<options><container-class>IPF.Appointment</container-class></options>")
    listing = dict(responses(propfind(dav, HOME, "1")))
    assert "{urn:ietf:params:xml:ns:caldav}calendar" in resource_types(listing[HOME + "Team.2027/"])
    (href, properties), = responses(propfind(dav, HOME + "Team.2027"))
    assert href == HOME + "Team.2027/" and "{DAV:}collection" in resource_types(properties)


@pytest.mark.parametrize("stored, href, name", [("&AMk-quipe 2027", "%C3%89quipe%202027", "Équipe 2027"),
                                                ("R&-D", "R%26D", "R&D")])
def test_a_calendar_named_in_any_letters_is_listed_and_reached_at_its_escaped_href(dav, stored, href, name):
    folder = dav.mailbox() / stored
    folder.mkdir()
    (folder / "_options.xml").write_text("<options><container-class>IPF.Appointment</container-class></options>")
    calendar = HOME + href + "/"
    listing = dict(responses(propfind(dav, HOME, "1")))
    assert listing[calendar]["{DAV:}displayname"].text == f"{name} [jo]"
    assert [found for found, _ in responses(propfind(dav, calendar))] == [calendar]

    assert dav.request("PUT", calendar + "e.ics", EVENT.format(uid="e", summary="In " + name)).status == 201
    assert (folder / "_index.xml").exists()
    [(found, properties)] = [entry for entry in responses(propfind(dav, calendar, "1")) if entry[0] != calendar]
    assert found.startswith(calendar) and found.isascii()
    assert f"SUMMARY:In {name}" in dav.request("GET", found).text


def test_the_scheduling_urls_are_the_hrefs_that_the_home_set_lists(dav):
    listed = [href for href, _ in responses(propfind(dav, HOME, "1"))]
    body = ('<propfind xmlns="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav"><prop><C:schedule-inbox-URL/>'
            "<C:schedule-outbox-URL/><C:schedule-default-calendar-URL/></prop></propfind>")
    [(_, properties)] = responses(propfind(dav, "/tessaroute/principals/jo@example.test/", body=body))
    for name in ("schedule-inbox-URL", "schedule-outbox-URL", "schedule-default-calendar-URL"):
        assert properties["{urn:ietf:params:xml:ns:caldav}" + name].findtext("{DAV:}href") in listed, name


def test_each_principal_of_a_listing_is_its_own_users(dav):
    body = '<propfind xmlns="DAV:"><prop><principal-URL/><resourcetype/></prop></propfind>'
    listing = dict(responses(propfind(dav, "/tessaroute/principals/", "1", body=body)))
    for user in ("jo", "al"):
        principal = listing[f"/tessaroute/principals/{user}@example.test/"]
        assert principal["{DAV:}principal-URL"].findtext("{DAV:}href") == f"/tessaroute/principals/{user}@example.test/"
        assert resource_types(principal) == {"{DAV:}principal"}


def test_dumps_leave_out_the_credentials(dav):
    dav.configure({"DAV Debug": 1})
    dav.restart()
    assert propfind(dav, HOME).status == 207
    dumps = [path for path in (dav.data / "Logging").rglob("*") if path.is_file() and "PROPFIND" in path.name]
    assert {"Request-Headers", "Response-Body"} <= {kind for path in dumps for kind in ("Request-Headers", "Response-Body")
                                                     if kind in path.name}
    credentials = basic(JO).split()[1]
    for path in dumps:
        assert credentials not in path.read_text(errors="replace")


def test_the_address_list_lists_its_entries_with_their_cards(dav):
    dav.sql("INSERT INTO directory_entries VALUES (?, ?, ?)", "pat-1", "example.test", 7)
    for name, value in [("DISPLAYNAME", "Pat <Q> & Co"), ("EMAIL", "pat@example.test")]:
        dav.sql("INSERT INTO directory_properties VALUES (?, ?, ?)", "pat-1", name, value)
    dav.sql("INSERT INTO directory_entries VALUES (?, ?, ?)", "elsewhere", "other.test", 1)
    gal = "/dav/addressbooks/user/jo@example.test/$VCFROOT/"
    body = ('<propfind xmlns="DAV:" xmlns:V="urn:ietf:params:xml:ns:carddav"><prop><getetag/><V:address-data/>'
            "</prop></propfind>")
    listing = dict(responses(propfind(dav, gal, "1", body=body)))
    collection = gal.replace("$", "%24")
    assert {collection, collection + "pat-1"} <= set(listing)
    assert collection + "elsewhere" not in listing
    entry = listing[collection + "pat-1"]
    assert entry["{DAV:}getetag"].text == '"7"'
    card = entry["{urn:ietf:params:xml:ns:carddav}address-data"].text
    assert "FN:Pat <Q> & Co\n" in card and "EMAIL;PREF;INTERNET:pat@example.test" in card
    (href, single), = responses(propfind(dav, gal + "pat-1", body=body))
    assert (href, single["{DAV:}getetag"].text) == (collection + "pat-1", '"7"')
    assert propfind(dav, gal + "elsewhere", body=body).status == 404


@pytest.mark.parametrize("rights", [None, "R", "F"])
def test_a_shared_calendar_is_listed_only_for_those_it_is_shared_with(dav, rights):
    from shares import share_calendar
    share_calendar(dav, rights)
    (dav.mailbox(AL) / "Private").mkdir()
    (dav.mailbox(AL) / "Private" / "_options.xml").write_text(
        "<options><container-class>IPF.Appointment</container-class></options>")
    event = ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:al-1\r\nDTSTART:20270105T100000Z\r\n"
             "DTEND:20270105T110000Z\r\nSUMMARY:Al\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
    assert dav.request("PUT", "/calendars/al@example.test/", event, user=AL).status == 201
    calendar = "/dav/calendars/user/al@example.test/Calendar/"
    answer = propfind(dav, calendar, "1")
    if rights is None:
        assert answer.status == 403
        return
    assert len([href for href, _ in responses(answer) if href.endswith(".CAL")]) == 1
    home = [href for href, _ in responses(propfind(dav, "/dav/calendars/user/al@example.test/", "1"))]
    assert calendar in home and "/dav/calendars/user/al@example.test/Private/" not in home


def test_what_is_not_built_says_so(dav):
    acl = dav.request("ACL", HOME + "Calendar/", '<D:acl xmlns:D="DAV:"/>')
    assert (acl.status, acl.body) == (200, b"")
    answer = propfind(dav, "/directory/x")
    assert (answer.status, answer.reason) == (503, "Not Implemented")
    shared = '<?xml version="1.0"?><E:addressbook-findshared xmlns:E="http://addressbookserver.org/ns/"/>'
    assert dav.request("REPORT", "/tessaroute/principals/jo@example.test/", shared).status == 503
    dav.configure(service={"CardDAV Status": 0})
    dav.restart()
    assert propfind(dav, "/dav/addressbooks/user/jo@example.test/Contacts/").status == 403


def test_a_write_where_no_item_can_be_is_refused_not_left_unanswered(dav):
    for method, path in [("PUT", "/dav"), ("DELETE", "/dav"), ("PUT", "/dav/"), ("DELETE", "/contacts")]:
        assert dav.request(method, path, "BEGIN:VCARD\r\nEND:VCARD\r\n").status == 403, (method, path)


def test_quotas_are_told_in_bytes_beyond_four_gibibytes(dav):
    body = '<propfind xmlns="DAV:"><prop><quota-available-bytes/><quota-used-bytes/></prop></propfind>'
    quota = lambda: responses(propfind(dav, "/", body=body))[0][1]["{DAV:}quota-available-bytes"].text
    assert quota() == str(1000000 * 1024)
    dav.sql("UPDATE mailboxes SET quota = ? WHERE name = 'jo'", 8000000)
    assert quota() == str(8000000 * 1024)
    (dav.mailbox() / "_DIRSIZE.TMP").write_text("5000000\n")
    used = responses(propfind(dav, "/", body=body))[0][1]["{DAV:}quota-used-bytes"].text
    assert int(used) >= 5000000 * 1024
    assert propfind(dav, HOME + "Calendar/", body=body).text.count("quota-available-bytes") == 1


def test_another_users_address_book_is_theirs_and_reached_only_through_a_share(dav):
    books = "/dav/addressbooks/user/{}/Contacts/"
    card = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Own;Jo\r\nFN:Jo Own\r\nEND:VCARD\r\n"
    (dav.mailbox() / "Contacts" / "jos-own.VCF").write_text(card)
    (dav.mailbox() / "Contacts" / "_CHANGE.DTY").write_text("")
    assert [href for href, _ in responses(propfind(dav, books.format(JO), depth="1"))] == [
        books.format(JO), books.format(JO) + "jos-own.VCF"]

    assert propfind(dav, books.format(AL), depth="1").status == 403
    contacts = dav.mailbox(AL) / "Contacts"
    contacts.mkdir(exist_ok=True)
    (contacts / "_Access.XML").write_text('<LIST><ITEM USER="EXAMPLE.TEST/JO"><ACL>R</ACL></ITEM></LIST>')
    listing = responses(propfind(dav, books.format(AL), depth="1"))
    assert [href for href, _ in listing] == [books.format(AL)]


@pytest.mark.parametrize("path, depth, body, status", [
    ("/no-such-thing/", "0", PROPS, 404),
    (HOME + "Nothing/", "0", PROPS, 404),
    ("/dav/addressbooks/user/jo@example.test/Nothing/", "1", PROPS, 404),
    ("/contacts/jo@example.test/Nothing/", "0", PROPS, 404),
    ("/calendar/jo@example.test/Nothing/", "0", PROPS, 404),
    (HOME + "Calendar/nothing.ics", "0", PROPS, 404),
    ("/contacts/Nothing/", "1", PROPS, 404),
    ("/contacts/", "1", PROPS, 207),
    # Under "/calendars" only the whole calendar and the files published there are.
    ("/calendars/anything", "0", PROPS, 404),
    ("/calendars/anything.ics", "0", PROPS, 404),
    ("/calendars/jo@example.test/nothing.ics", "1", PROPS, 404),
    ("/calendars/jo@example.test/Nothing/", "0", PROPS, 404),
    ("/calendars/jo@example.test/", "0", PROPS, 207),
    # Without a Depth header the whole tree is asked for: a calendar answers with its items, a home refuses.
    (HOME + "Calendar/", None, PROPS, 207),
    (HOME, None, PROPS, 403),
    ("/", "infinity", PROPS, 403),
    (HOME + "Calendar/", "0", '<propfind xmlns="DAV:"><allprop/><propname/></propfind>', 400),
    (HOME + "Calendar/", "0", '<propfind xmlns="DAV:"><prop><displayname/></prop><nonsense/></propfind>', 400),
    (HOME + "Calendar/", "0", '<propfind xmlns="DAV:" xmlns:X="urn:x"><prop><displayname/></prop><X:ext/></propfind>',
     207),
])
def test_propfind_tells_the_truth(dav, path, depth, body, status):
    import_event(dav, "truth@example.test")
    answer = dav.request("PROPFIND", path, body, {"Depth": depth} if depth else {})
    assert answer.status == status, answer.text
    if status == 403:
        assert "propfind-finite-depth" in answer.text
    if depth is None and status == 207:
        assert len(responses(answer)) == 2


CARD = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:c-uid\r\nN:Doe;Jane\r\nFN:Jane Doe\r\nEND:VCARD\r\n"
# The collections below which "Nothing/" names no folder, long and short, and each one's default collection.
MISSING_COLLECTIONS = [
    (HOME, "Calendar/", "e.ics"),
    ("/dav/addressbooks/user/jo@example.test/", "Contacts/", "c.vcf"),
    ("/calendar/", "", "e.ics"),
    ("/calendar/jo@example.test/", "Calendar/", "e.ics"),
    ("/contacts/", "", "c.vcf"),
    ("/contacts/jo@example.test/", "Contacts/", "c.vcf"),
]


@pytest.mark.parametrize("collection, default, name", MISSING_COLLECTIONS,
                         ids=[collection + default for collection, default, _ in MISSING_COLLECTIONS])
def test_an_item_of_a_collection_that_is_not_there_is_not_the_default_ones(dav, collection, default, name):
    text = EVENT.format(uid="e-uid", summary="Here") if name.endswith(".ics") else CARD
    assert dav.request("PUT", collection + default + name, text).status == 201
    uid_name = ("e-uid.ics" if name.endswith(".ics") else "c-uid.vcf")
    for made_up in (collection + "Nothing/" + name, collection + "Nothing/" + uid_name):
        assert dav.request("GET", made_up).status == 404, made_up
        assert dav.request("PROPFIND", made_up, PROPS, {"Depth": "0"}).status == 404, made_up
        assert dav.request("DELETE", made_up).status == 404, made_up
    # RFC 4918: a PUT without its parent collection is a conflict, not the server's failure.
    assert dav.request("PUT", collection + "Nothing/other" + name[-4:], text.replace("-uid", "-other")).status == 409
    assert dav.request("GET", collection + default + name).status == 200
    assert not (dav.mailbox() / "Nothing").exists()


# An item put below "/calendar", in any of its forms, is the default calendar's, or the named calendar's.
SHORT_FORMS = ["/calendar/", "/calendar/Calendar/", "/calendar/jo@example.test/", "/calendar/jo@example.test/Calendar/"]


@pytest.mark.parametrize("collection", SHORT_FORMS)
def test_an_item_at_a_short_form_url_is_there_for_propfind_as_for_get(dav, collection):
    url = collection + "short.ics"
    assert dav.request("PUT", url, EVENT.format(uid="short", summary="Short")).status == 201
    got = dav.request("GET", url)
    assert got.status == 200 and "SUMMARY:Short" in got.text
    [(href, properties)] = responses(propfind(dav, url))
    assert href == url
    assert properties["{DAV:}getetag"].text == got.headers["ETag"]
    assert dav.request("PROPFIND", collection + "other.ics", PROPS, {"Depth": "0"}).status == 404


def test_propname_names_the_properties_without_values(dav):
    import_event(dav, "named@example.test")
    (href, _), = [entry for entry in responses(propfind(dav, HOME + "Calendar/", "1")) if entry[0] != HOME + "Calendar/"]
    answer = propfind(dav, href, body='<propfind xmlns="DAV:"><propname/></propfind>')
    (_, names), = responses(answer)
    assert {"{DAV:}getetag", "{DAV:}getcontenttype", "{urn:ietf:params:xml:ns:caldav}calendar-data"} <= set(names)
    assert all(not element.text and not len(element) for element in names.values())


@pytest.mark.parametrize("user, password", [(None, None), (JO, "wrong")])
def test_a_home_without_a_good_login_is_challenged(dav, user, password):
    for home in (HOME, "/dav/addressbooks/user/jo@example.test/", "/tessaroute/principals/jo@example.test/"):
        answer = propfind(dav, home, "1", user=user, password=password)
        assert answer.status == 401 and answer.headers["WWW-Authenticate"]
    # Only one who brings no credentials at all is shown a stranger's view of the root.
    assert propfind(dav, "/", user=user, password=password).status == (207 if user is None else 401)


def test_groupdav_still_offers_the_file_area_at_the_root(dav):
    dav.configure(service={"GroupDAV Status": 1, "File Root Enabled": 1})
    dav.restart()
    hrefs = [href for href, _ in responses(propfind(dav, "/", "1"))]
    assert "/MyFiles/" in hrefs and HOME + "Calendar/" in hrefs


def test_the_principal_a_stranger_is_given_is_the_callers_own_once_logged_in(dav):
    body = ('<propfind xmlns="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav"><prop><current-user-principal/>'
            "<C:calendar-home-set/></prop></propfind>")
    (_, stranger), = responses(propfind(dav, "/", body=body, user=None))
    given = stranger["{DAV:}current-user-principal"].findtext("{DAV:}href")
    assert propfind(dav, given, body=body, user=None).status == 401
    (href, own), = responses(propfind(dav, given, body=body))
    assert href == given
    assert own["{urn:ietf:params:xml:ns:caldav}calendar-home-set"].findtext("{DAV:}href") == HOME
