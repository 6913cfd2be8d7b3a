"""A second user, who shares a calendar with `JO`."""

AL = "al@example.test"
SHARED_CALENDAR = "SF:example.test/al/Calendar"


def share_calendar(host, rights):
    """Gives `JO` these rights ("F" or "R"; None revokes them), and connects `JO` to the calendar. Gives its directory."""
    calendar = host.mailbox(AL) / "Calendar"
    calendar.mkdir(exist_ok=True)
    entry = f'<ITEM USER="EXAMPLE.TEST/JO"><ACL>{rights}</ACL></ITEM>' if rights else ""
    (calendar / "_Access.XML").write_text(f"<LIST>{entry}</LIST>")
    connection = f"<CONNECTION><URI>{SHARED_CALENDAR}</URI><DESCRIPTION>Al</DESCRIPTION></CONNECTION>"
    (host.mailbox() / "_Connections.XML").write_text(f"<CONNECTIONS>{connection}</CONNECTIONS>")
    return calendar
