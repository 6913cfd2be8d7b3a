"""Nobody writes where the store's access lists do not let them, whatever the protocol, against the real host."""
import pytest

from host import JO
from shares import AL

PUBLIC = f"/tqhttpmail/data/{JO}/folders/Public/"
PUBLIC_OF_AL = f"/tqhttpmail/data/{AL}/folders/Public/"
MESSAGE = "From: eve@example.test\r\nSubject: Notice\r\n\r\nFor everyone\r\n"
FOLDER_LIST = ('<?xml version="1.0"?><D:propfind xmlns:D="DAV:" xmlns:hm="urn:schemas:httpmail:">'
               "<D:prop><D:displayname/></D:prop></D:propfind>")


@pytest.fixture
def public(start_host):
    host = start_host(mailboxes=(JO, AL))
    store = host.mailbox().parents[1] / "PUBROOT"
    (store / "News").mkdir(parents=True)  # the folder list shows a store that has folders
    (store / "NOTICE.MAI").write_text(MESSAGE)
    host.deliver("Subject: mine\r\n\r\nx")
    return host, store


def public_state(store):
    return {str(path): path.read_bytes() for path in sorted(store.rglob("*")) if path.is_file()}


def grant(store, everyone=None, **users):
    items = [f'<ITEM USER="EXAMPLE.TEST/{user.upper()}"><ACL>{acl}</ACL></ITEM>' for user, acl in users.items()]
    if everyone:
        items.append(f'<ITEM USER="EXAMPLE.TEST/{{$EVERYONE}}"><ACL>{everyone}</ACL></ITEM>')
    (store / "_Access.XML").write_text(f"<LIST>{''.join(items)}</LIST>")


def writes(host, user):
    """Every HTTPMail verb that changes the public store, or takes from it or puts into it, as `user` sends it."""
    own = f"/tqhttpmail/data/{user}/folders/"
    [mine] = [path.name for path in (host.mailbox(user) / "Inbox").glob("*.MAI")] or ["NONE.MAI"]
    to_public = {"Destination": f"http://127.0.0.1:{host.port}{own}Public/"}
    to_inbox = {"Destination": f"http://127.0.0.1:{host.port}{own}Inbox/"}
    return [("BDELETE", f"{own}Public/", "<D:href>NOTICE.MAI</D:href>", {}),
            ("BMOVE", f"{own}Public/", "<D:href>NOTICE.MAI</D:href>", to_inbox),
            ("MOVE", f"{own}Public/NOTICE.MAI", None, to_inbox),
            ("BCOPY", f"{own}Inbox/", f"<D:href>{mine}</D:href>", to_public),
            ("COPY", f"{own}Inbox/{mine}", None, to_public),
            ("MOVE", f"{own}Inbox/{mine}", None, to_public),
            ("POST", f"{own}Public/", MESSAGE, {}),
            ("PROPPATCH", f"{own}Public/NOTICE.MAI", "<hm:read>1</hm:read>", {}),
            ("BPROPPATCH", f"{own}Public/", "<hm:read>1</hm:read><D:href>NOTICE.MAI</D:href>", {}),
            ("DELETE", f"{own}Public/NOTICE.MAI", None, {}), ("DELETE", f"{own}Public/", None, {}),
            ("MKCOL", f"{own}Public/", None, {})]


@pytest.mark.parametrize("access", [None, {"everyone": "R"}, {"everyone": "R", "jo": "R"}, {"al": "F"}])
def test_httpmail_changes_the_public_store_only_with_full_rights_from_its_access_list(public, access):
    host, store = public
    if access is not None:
        grant(store, **access)
    before = public_state(store)
    for method, path, body, headers in writes(host, JO):
        assert host.request(method, path, body, headers).status in (401, 403), (method, path)
    assert public_state(store) == before

    # Reading takes a grant of any kind; without a list, everyone of the postoffice reads.
    readable = access is None or "everyone" in access
    answer = host.request("GET", PUBLIC + "NOTICE.MAI")
    assert (answer.status, b"For everyone" in answer.body) == ((200, True) if readable else (403, False))
    listing = host.request("PROPFIND", f"/tqhttpmail/data/{JO}/folders/", FOLDER_LIST)
    assert (b"Public" in listing.body) == readable


def test_full_rights_on_the_public_store_let_a_user_change_it(public):
    host, store = public
    grant(store, everyone="R", al="F")
    host.deliver("Subject: from al\r\n\r\nx", AL)
    assert host.request("POST", PUBLIC_OF_AL, MESSAGE, user=AL).status == 201
    assert host.request("MOVE", f"/tqhttpmail/data/{AL}/folders/Public/NOTICE.MAI", user=AL, headers={
        "Destination": f"http://127.0.0.1:{host.port}/tqhttpmail/data/{AL}/folders/Inbox/"}).status == 201
    assert not (store / "NOTICE.MAI").exists()
    assert len(list(store.glob("*.MAI"))) == 1


def card(uid):
    return f"BEGIN:VCARD\r\nVERSION:3.0\r\nUID:{uid}\r\nFN:Card {uid}\r\nN:{uid};;;;\r\nEND:VCARD\r\n"


ADDRESS_LIST_URLS = ["/contacts/%24VCFROOT/", "/contacts/$VCFROOT/", f"/dav/addressbooks/user/{JO}/%24VCFROOT/",
                     f"/contacts/{JO}/%24VCFROOT/", f"/calendars/{JO}/%24VCFROOT/"]


@pytest.mark.parametrize("access", [None, '<ITEM USER="EXAMPLE.TEST/{$EVERYONE}"><ACL>R</ACL></ITEM>',
                                    '<ITEM USER="EXAMPLE.TEST/AL"><ACL>F</ACL></ITEM>'])
def test_the_shared_address_list_is_written_only_with_full_rights_from_its_access_list(start_host, access):
    host = start_host(mailboxes=(JO, AL))
    address_list = host.mailbox().parents[1] / "VCFROOT"
    address_list.mkdir()
    (address_list / "KEPT.VCF").write_text(card("kept"))
    if access:
        (address_list / "_Access.XML").write_text(f"<LIST>{access}</LIST>")
    before = public_state(address_list)
    for url in ADDRESS_LIST_URLS:
        assert host.request("PUT", url + "new.vcf", card("new"), {"Content-Type": "text/vcard"}).status in (401, 403), url
        assert host.request("DELETE", url + "KEPT.VCF").status in (401, 403), url
    assert public_state(address_list) == before
    readable = access is None or "EVERYONE" in access
    assert host.request("PROPFIND", ADDRESS_LIST_URLS[0], headers={"Depth": "1"}).status == (207 if readable else 403)

    if access and "/AL" in access:
        assert host.request("PUT", "/contacts/%24VCFROOT/al.vcf", card("al"), {"Content-Type": "text/vcard"},
                            user=AL).status == 201
        assert (address_list / "al.vcf").exists()
