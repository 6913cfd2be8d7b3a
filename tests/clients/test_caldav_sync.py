"""vdirsyncer keeps two local copies of a calendar, a task list and an address book in step through the host."""
import pytest

from vdirsyncer_pair import SyncedCopies

EVENT = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VEVENT\r\nUID:{uid}\r\nDTSTAMP:20240101T000000Z\r\n" \
        "DTSTART:20240301T100000Z\r\nDTEND:20240301T110000Z\r\nSUMMARY:{text}\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"
TODO = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VTODO\r\nUID:{uid}\r\nDTSTAMP:20240101T000000Z\r\n" \
       "SUMMARY:{text}\r\nSTATUS:NEEDS-ACTION\r\nEND:VTODO\r\nEND:VCALENDAR\r\n"
CARD = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:{uid}\r\nN:Doe;Ann;;;\r\nFN:{text}\r\nEMAIL;TYPE=INTERNET:ann@example.test\r\n" \
       "END:VCARD\r\n"

COLLECTIONS = [
    ("Calendar", "caldav", ".ics", EVENT, "SUMMARY:"),
    ("Tasks", "caldav", ".ics", TODO, "SUMMARY:"),
    # A card comes back as vCard 2.1, which is not the text that was sent; as its PUT rightly gives no tag, vdirsyncer
    # then takes the server's copy for an edit that meets its own.
    pytest.param("Contacts", "carddav", ".vcf", CARD, "FN:",
                 marks=pytest.mark.xfail(reason="GET hands a card back in another form than it was sent")),
]


@pytest.mark.parametrize("collection, kind, extension, template, field", COLLECTIONS, ids=["Calendar", "Tasks", "Contacts"])
def test_two_copies_converge(host, tmp_path, collection, kind, extension, template, field):
    copies = SyncedCopies(tmp_path / "vdir", host.url + "/dav/", kind, collection, extension)

    def texts(side):
        return sorted(line for text in copies.items(side).values() for line in text.splitlines() if line.startswith(field))

    for number, uid in enumerate(["first-1", "second.2@example.test", "third 3"]):
        (copies.local("a") / f"item{number}{extension}").write_text(template.format(uid=uid, text=f"Made in A {number}"))
    copies.sync("a")
    copies.sync("b")
    assert texts("b") == [f"{field}Made in A {number}" for number in range(3)]

    # Edits on both sides, with no pause between them.
    for side, number in (("b", 0), ("a", 1)):
        name = next(name for name, text in copies.items(side).items() if f"A {number}" in text)
        (copies.local(side) / name).write_text(template.format(uid=["first-1", "second.2@example.test"][number],
                                                                 text=f"Edited in {side} {number}"))
        copies.sync(side)
    copies.sync("b")
    copies.sync("a")
    expected = [f"{field}Edited in a 1", f"{field}Edited in b 0", f"{field}Made in A 2"]
    assert texts("a") == texts("b") == expected

    for name, text in copies.items("b").items():
        if "Made in A 2" in text:
            (copies.local("b") / name).unlink()
    copies.sync("b")
    copies.sync("a")
    assert texts("a") == texts("b") == expected[:2]
    assert "error" not in copies.sync("a").lower() + copies.sync("b").lower()
