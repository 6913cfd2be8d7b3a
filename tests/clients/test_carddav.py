"""CardDAV with raw requests: contacts and groups, the two reports, versions and names that try to leave the folder."""
import re
import urllib.parse
import xml.etree.ElementTree as ElementTree

import pytest

from host import JO

BOOK = f"/dav/addressbooks/user/{JO}/Contacts/"
DAV, CARDDAV = "{DAV:}", "{urn:ietf:params:xml:ns:carddav}"


def card(uid, name="Ann Doe"):
    return f"BEGIN:VCARD\r\nVERSION:3.0\r\nUID:{uid}\r\nN:Doe;Ann;;;\r\nFN:{name}\r\nEND:VCARD\r\n"


def report(host, body):
    answer = host.request("REPORT", BOOK, body, {"Depth": "1", "Content-Type": "text/xml"})
    assert answer.status == 207
    return {
        response.findtext(f"{DAV}href"): response.findtext(f".//{CARDDAV}address-data") or ""
        for response in ElementTree.fromstring(answer.body).findall(f"{DAV}response")
    }


def listed_tags(host):
    """The tag of each item of the book, by href, as a PROPFIND lists them."""
    answer = host.request("PROPFIND", BOOK, '<D:propfind xmlns:D="DAV:"><D:prop><D:getetag/></D:prop></D:propfind>',
                          {"Depth": "1"})
    return {response.findtext(f"{DAV}href"): response.findtext(f".//{DAV}getetag")
            for response in ElementTree.fromstring(answer.body).findall(f"{DAV}response")}


def test_contacts_and_groups(host):
    created = host.request("PUT", BOOK + "ann.vcf", card("ann"))
    assert created.status == 201 and "ETag" not in created.headers  # stored as 2.1, not as it was sent
    got = host.request("GET", BOOK + "ann.vcf")
    assert got.status == 200 and "FN:Ann Doe" in got.text and got.headers["ETag"].startswith('"ann.vcf-')

    group = ("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:team\r\nFN:Team\r\nX-ADDRESSBOOKSERVER-KIND:group\r\n"
             "X-ADDRESSBOOKSERVER-MEMBER:urn:uuid:ann\r\nX-ADDRESSBOOKSERVER-MEMBER;CN=Bob:mailto:bob@example.test\r\n"
             "END:VCARD\r\n")
    put = host.request("PUT", BOOK + "team.vcf", group)
    assert put.status == 201 and "ETag" not in put.headers and "Location" not in put.headers
    location = BOOK + "team.vcf"
    stored = [file.name for file in (host.mailbox() / "Contacts").glob("*.GRP")]
    assert len(stored) == 1
    shown = host.request("GET", location)
    assert shown.status == 200 and shown.text == host.request("GET", BOOK + stored[0]).text
    assert "X-ADDRESSBOOKSERVER-MEMBER:urn:uuid:ann\r\n" in shown.text
    assert "X-ADDRESSBOOKSERVER-MEMBER;CN=Bob:mailto:bob@example.test\r\n" in shown.text
    assert "UID:team\r\n" in shown.text

    def query(text):
        return report(host, '<C:addressbook-query xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:carddav"><D:prop>'
                            '<D:getetag/><C:address-data/></D:prop><C:filter><C:prop-filter name="FN"><C:text-match>'
                            f"{text}</C:text-match></C:prop-filter></C:filter></C:addressbook-query>")

    assert query("nobody") == {}
    listed = query("")
    assert sorted(href.rsplit("/", 1)[1] for href in listed) == sorted(["ann.vcf", location.rsplit("/", 1)[1]])

    fetched = report(host, '<C:addressbook-multiget xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:carddav"><D:prop>'
                           f"<D:getetag/><C:address-data/></D:prop><D:href>{BOOK}ann.vcf</D:href>"
                           f"<D:href>{BOOK}unknown.vcf</D:href></C:addressbook-multiget>")
    # The href that names no card is answered too, with 404 and no properties.
    assert list(fetched) == [BOOK + "ann.vcf", BOOK + "unknown.vcf"] and "FN:Ann Doe" in fetched[BOOK + "ann.vcf"]
    assert fetched[BOOK + "unknown.vcf"] == ""

    assert host.request("DELETE", location).status == 204
    assert host.request("GET", location).status == 404
    assert host.request("DELETE", BOOK + "never.vcf").status == 404


def test_a_card_that_cannot_be_one_item_is_refused_and_nothing_is_stored(host):
    cases = [
        (card("nul", "Ann\0Doe"), None, 403, "valid-address-data"),
        (card("esc", "Ann\x1bDoe"), None, 403, "valid-address-data"),
        (card("one") + card("two"), None, 403, "valid-address-data"),
        ("hello", None, 403, "valid-address-data"),
        (card("plain"), {"Content-Type": "text/plain"}, 415, "supported-address-data"),
    ]
    for body, headers, status, condition in cases:
        answer = host.request("PUT", BOOK + "refused.vcf", body, headers)
        assert answer.status == status, body
        error = ElementTree.fromstring(answer.body)
        assert error.tag == f"{DAV}error" and [child.tag for child in error] == [CARDDAV + condition], body
    assert not [file for file in (host.mailbox() / "Contacts").iterdir() if not file.name.startswith("_")]
    assert host.request("PUT", BOOK + "ann.vcf", card("ann"), {"Content-Type": "text/vcard"}).status == 201


def test_get_gives_the_card_and_the_tag_that_the_listings_give(host):
    ann = ("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:ann\r\nN:Doe;Ann;;;\r\nFN:Ann Doe\r\n"
           "EMAIL;TYPE=INTERNET:ann@example.test\r\nADR;TYPE=HOME:;;1 Main St\\nFlat 2;Town;;123;Land\r\nNOTE:line one\\nline two\r\nEND:VCARD\r\n")
    assert host.request("PUT", BOOK + "ann.vcf", ann).status == 201
    bo = ("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:bo\r\nN:Other;Bo;;;\r\nFN:Bo Other\r\n"
          "EMAIL;TYPE=INTERNET:bo@example.test\r\nEMAIL;TYPE=INTERNET:bo@home.test\r\nEND:VCARD\r\n")
    assert host.request("PUT", BOOK + "bo.vcf", bo).status == 201
    group = ("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:team\r\nN:Team;;;;\r\nFN:The Team\r\nX-ADDRESSBOOKSERVER-KIND:group\r\n"
             "X-ADDRESSBOOKSERVER-MEMBER:urn:uuid:ann\r\nX-ADDRESSBOOKSERVER-MEMBER:urn:uuid:bob\r\nEND:VCARD\r\n")
    team = BOOK + "team.vcf"  # a group keeps the name that it was put to
    assert host.request("PUT", team, group).status == 201

    def multiget():
        hrefs = "".join(f"<D:href>{href}</D:href>" for href in (BOOK + "ann.vcf", BOOK + "bo.vcf", team))
        answer = host.request("REPORT", BOOK, '<C:addressbook-multiget xmlns:D="DAV:" '
                              'xmlns:C="urn:ietf:params:xml:ns:carddav"><D:prop><D:getetag/><C:address-data/></D:prop>'
                              f"{hrefs}</C:addressbook-multiget>", {"Depth": "1"})
        return {response.findtext(f"{DAV}href"): (response.findtext(f".//{DAV}getetag"),
                                                   response.findtext(f".//{CARDDAV}address-data"))
                for response in ElementTree.fromstring(answer.body).findall(f"{DAV}response")}

    listed = multiget()
    typed = host.request("PROPFIND", BOOK, '<D:propfind xmlns:D="DAV:"><D:prop><D:getcontenttype/></D:prop>'
                         "</D:propfind>", {"Depth": "1"})
    types = {response.findtext(f"{DAV}href"): response.findtext(f".//{DAV}getcontenttype")
             for response in ElementTree.fromstring(typed.body).findall(f"{DAV}response")}
    for href in (BOOK + "ann.vcf", BOOK + "bo.vcf", team):
        got = host.request("GET", href)
        assert got.headers["Content-Type"] == types[href] and types[href].startswith("text/vcard")
        assert (got.headers["ETag"], got.text.replace("\r\n", "\n")) == listed[href]
        assert listed_tags(host)[href] == got.headers["ETag"]
    card = host.request("GET", BOOK + "ann.vcf").text
    assert "VERSION:3.0\r\n" in card and card.count("EMAIL") == 1
    assert "1 Main St\\nFlat 2;Town" in card and "NOTE:line one\\nline two\r\n" in card
    emails = [line for line in host.request("GET", BOOK + "bo.vcf").text.split("\r\n") if line.startswith("EMAIL")]
    assert sorted(line.split(":")[1] for line in emails) == ["bo@example.test", "bo@home.test"]
    shown = host.request("GET", team).text
    assert "N:Team;;;;\r\nFN:The Team\r\n" in shown
    assert "MEMBER:urn:uuid:ann\r\n" in shown and "MEMBER:urn:uuid:bob\r\n" in shown  # Bob's card is yet to come

    before = listed_tags(host)[team]
    edited = group.replace("FN:The Team", "FN:Team Two").replace("urn:uuid:bob", "urn:uuid:cy")
    assert host.request("PUT", team, edited, {"If-Match": before}).status in (200, 201, 204)
    after = host.request("GET", team)
    assert after.headers["ETag"] == listed_tags(host)[team] != before
    assert "FN:Team Two" in after.text and "urn:uuid:cy" in after.text and "urn:uuid:bob" not in after.text


# The card writer knows no version after 3.0.
@pytest.mark.parametrize("setting, served", [(None, "3.0"), ("2.1", "2.1"), ("3.0", "3.0"), ("4.0", "3.0")])
def test_cards_come_in_the_version_that_the_book_advertises(start_host, setting, served):
    host = start_host(service={"VCARD Target Version": setting} if setting else None)
    assert host.request("PUT", BOOK + "ann.vcf", card("ann")).status == 201
    answer = host.request("PROPFIND", BOOK, '<D:propfind xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:carddav">'
                          "<D:prop><C:supported-address-data/></D:prop></D:propfind>", {"Depth": "0"})
    [advertised] = ElementTree.fromstring(answer.body).iter(f"{CARDDAV}address-data")
    listed = report(host, '<C:addressbook-query xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:carddav"><D:prop>'
                    "<C:address-data/></D:prop></C:addressbook-query>")[BOOK + "ann.vcf"]
    got = host.request("GET", BOOK + "ann.vcf").text
    assert advertised.get("version") == served
    assert f"\r\nVERSION:{served}\r\n" in got and f"\nVERSION:{served}\n" in listed.replace("\r\n", "\n")


def test_an_older_tag_is_refused(host):
    assert host.request("PUT", BOOK + "ann.vcf", card("ann")).status == 201
    tag = host.request("GET", BOOK + "ann.vcf").headers["ETag"]
    assert host.request("PUT", BOOK + "ann.vcf", card("ann", "Ann Two"), {"If-Match": tag}).status == 204
    newer = host.request("GET", BOOK + "ann.vcf").headers["ETag"]
    assert newer != tag
    assert host.request("PUT", BOOK + "ann.vcf", card("ann", "Ann Three"), {"If-Match": tag}).status == 412
    assert host.request("DELETE", BOOK + "ann.vcf", headers={"If-Match": tag}).status == 412
    assert "FN:Ann Two" in host.request("GET", BOOK + "ann.vcf").text
    assert host.request("DELETE", BOOK + "ann.vcf", headers={"If-Match": newer}).status == 204
    assert host.request("GET", BOOK + "ann.vcf").status == 404


# RFC 7232's entity-tag: no blanks, no double quotes, and here nothing beyond ASCII either.
ENTITY_TAG = re.compile(r'"[\x21\x23-\x7e]+"')


@pytest.mark.parametrize("name", ["ann doe ü.vcf", "Änne, Doe (work) 100%.vcf"])
def test_a_card_that_its_client_named_has_a_tag_that_a_client_can_send_back(host, name):
    href = BOOK + urllib.parse.quote(name)
    assert host.request("PUT", href, card("ann")).status == 201
    tag = host.request("GET", href).headers["ETag"]
    assert ENTITY_TAG.fullmatch(tag), tag
    tags = {urllib.parse.unquote(href): listed for href, listed in listed_tags(host).items()}
    assert tags[BOOK + name] == tag
    fetched = host.request("REPORT", BOOK, '<C:addressbook-multiget xmlns:D="DAV:" '
                                           'xmlns:C="urn:ietf:params:xml:ns:carddav"><D:prop><D:getetag/></D:prop>'
                                           f"<D:href>{href}</D:href></C:addressbook-multiget>", {"Depth": "1"})
    assert ElementTree.fromstring(fetched.body).findtext(f".//{DAV}getetag") == tag

    assert host.request("PUT", href, card("ann", "Ann Two"), {"If-Match": tag}).status == 204
    newer = host.request("GET", href).headers["ETag"]
    assert ENTITY_TAG.fullmatch(newer) and newer != tag
    assert host.request("DELETE", href, headers={"If-Match": tag}).status == 412
    assert host.request("DELETE", href, headers={"If-Match": newer}).status == 204

    # A client that is given the tag by its PUT is given the one that GET gives.
    put = host.request("PUT", href, card("ann"), {"User-Agent": "RIM"})
    assert put.status == 201 and put.headers["ETag"] == host.request("GET", href).headers["ETag"]

def test_names_stay_inside_the_folder(host):
    secret = host.mailbox() / "secret.vcf"
    secret.write_bytes(card("secret").encode())
    for name in ("%2e%2e%2fsecret.vcf", "..%2fsecret.vcf", "%2e%2e%5csecret.vcf", "_index.xml", "..%00.vcf"):
        assert host.request("GET", BOOK + name).status in (400, 403, 404), name
        assert host.request("PUT", BOOK + name, card("new-" + name)).status in (201, 400, 403, 500), name
        assert host.request("DELETE", BOOK + name).status in (204, 400, 403), name
    assert secret.read_bytes() == card("secret").encode()
    contacts = host.mailbox() / "Contacts"
    assert all(file.parent == contacts for file in contacts.parent.rglob("*.vcf") if file != secret)


def test_the_address_list_is_read_from_the_directory(start_host):
    host = start_host(mailboxes=[JO, "al@example.test"])
    address_list = f"/dav/addressbooks/user/{JO}/%24VCFROOT/"
    query = ('<C:addressbook-query xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:carddav"><D:prop><D:getetag/>'
             "<C:address-data/></D:prop></C:addressbook-query>")
    answer = host.request("REPORT", address_list, query, {"Depth": "1"})
    entries = {response.findtext(f"{DAV}href"): response.findtext(f".//{CARDDAV}address-data")
               for response in ElementTree.fromstring(answer.body).findall(f"{DAV}response")}
    assert sorted(card.split("EMAIL;PREF;INTERNET:")[1].split()[0] for card in entries.values()) == [
        "al@example.test", JO]

    wanted = next(iter(entries))
    multiget = ('<C:addressbook-multiget xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:carddav"><D:prop><D:getetag/>'
                f"</D:prop><D:href>{wanted}</D:href><D:href>{address_list}nobody.vcf</D:href></C:addressbook-multiget>")
    found = ElementTree.fromstring(host.request("REPORT", address_list, multiget, {"Depth": "1"}).body)
    assert [(response.findtext(f"{DAV}href"), response.findtext(f"{DAV}status") or response.findtext(f".//{DAV}status"))
            for response in found.findall(f"{DAV}response")] == [
        (wanted, "HTTP/1.1 200 OK"), (f"{address_list}nobody.vcf", "HTTP/1.1 404 Not Found")]


def test_a_delete_whose_path_names_no_item_is_answered(host):
    assert host.request("DELETE", "/dbookser?/joAexaerple.test/Contacts/c1").status == 403


@pytest.mark.parametrize("put_as, moved_to", [
    ("u-old.vcf", "Contacts/renamed.vcf"),  # its name was its UID's
    ("old.vcf", "Contacts/renamed.vcf"),
    ("u-old.vcf", "Friends/u-old.vcf"),
    ("old.vcf", "Friends/renamed.vcf"),
])
def test_a_moved_card_answers_under_none_of_its_old_names(host, put_as, moved_to):
    friends = host.mailbox() / "Friends"
    friends.mkdir()
    (friends / "_options.xml").write_text("<options><container-class>IPF.Contact</container-class></options>")
    home = f"/dav/addressbooks/user/{JO}/"
    assert host.request("PUT", BOOK + put_as, card("u-old")).status == 201
    (old_href,) = [href for href in listed_tags(host) if href != BOOK]
    assert host.request("MOVE", BOOK + put_as, headers={"Destination": home + moved_to}).status == 201
    new_book = home + moved_to.rsplit("/", 1)[0] + "/"
    for gone in {BOOK + put_as, BOOK + "u-old.vcf", new_book + put_as, old_href} - {home + moved_to}:
        assert host.request("GET", gone).status == 404, gone
    assert "UID:u-old" in host.request("GET", home + moved_to).text


def test_a_card_moves_and_copies_as_allow_announces(host):
    assert "MOVE" in host.request("OPTIONS", BOOK + "ann.vcf").headers["Allow"]
    assert host.request("PUT", BOOK + "ann.vcf", card("u-ann")).status == 201
    friends = host.mailbox() / "Friends"
    friends.mkdir()
    (friends / "_options.xml").write_text("<options><container-class>IPF.Contact</container-class></options>")

    moved = host.request("MOVE", BOOK + "ann.vcf", headers={"Destination": host.url + BOOK + "anna.vcf"})
    assert moved.status == 201
    assert host.request("GET", BOOK + "ann.vcf").status == 404
    assert "UID:u-ann" in host.request("GET", BOOK + "anna.vcf").text
    # A copy beside the card would be a second card of its UID; an existing name stays unless it may be overwritten.
    assert host.request("COPY", BOOK + "anna.vcf", headers={"Destination": BOOK + "copy.vcf"}).status == 403
    assert host.request("PUT", BOOK + "bo.vcf", card("u-bo")).status == 201
    kept = host.request("MOVE", BOOK + "anna.vcf", headers={"Destination": BOOK + "bo.vcf", "Overwrite": "F"})
    assert kept.status == 412 and "UID:u-bo" in host.request("GET", BOOK + "bo.vcf").text
    assert host.request("MOVE", BOOK + "anna.vcf", headers={"Destination": BOOK + "bo.vcf"}).status == 204
    assert "UID:u-ann" in host.request("GET", BOOK + "bo.vcf").text
    # Into another address book of the mailbox, and a copy back.
    other = f"/dav/addressbooks/user/{JO}/Friends/"
    assert host.request("MOVE", BOOK + "bo.vcf", headers={"Destination": other + "pal.vcf"}).status == 201
    assert host.request("GET", BOOK + "bo.vcf").status == 404 and "UID:u-ann" in host.request("GET", other + "pal.vcf").text
    assert host.request("COPY", other + "pal.vcf", headers={"Destination": BOOK + "bo.vcf"}).status == 201
    assert "UID:u-ann" in host.request("GET", other + "pal.vcf").text
    # RFC 4918: into an address book that is not there is a conflict, and the card stays.
    missing = host.request("MOVE", BOOK + "bo.vcf", headers={"Destination": f"/dav/addressbooks/user/{JO}/Nope/x.vcf"})
    assert missing.status == 409 and host.request("GET", BOOK + "bo.vcf").status == 200
    assert not (host.mailbox() / "Nope").exists()
    # Another user's address book is not the caller's to write into.
    stranger = "/dav/addressbooks/user/al@example.test/Contacts/x.vcf"
    elsewhere = host.request("MOVE", BOOK + "bo.vcf", headers={"Destination": stranger})
    assert elsewhere.status == 403 and host.request("GET", BOOK + "bo.vcf").status == 200
