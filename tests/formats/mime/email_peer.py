"""Python's email package as the other side of python_email_test.cpp.

A message's content travels as files in a directory: "subject", "text", "html", and "name<N>" and "data<N>" for each
attachment. The message itself is the file "message".

    email_peer.py write DIRECTORY CHARSET ENCODING    makes the message from the content
    email_peer.py read DIRECTORY                      makes the content from the message
"""

import email
import email.charset
import email.header
import email.message
import email.policy
import itertools
import pathlib
import sys


def write(directory, charset, encoding):
    def text(name):
        return (directory / name).read_bytes().decode()

    message = email.message.EmailMessage(email.policy.SMTP)
    message.set_content(text("text"), charset=charset, cte=encoding)
    message.add_alternative(text("html"), subtype="html", charset=charset, cte=encoding)
    for number in itertools.takewhile(lambda n: (directory / f"name{n}").exists(), itertools.count()):
        data = (directory / f"data{number}").read_bytes()
        message.add_attachment(data, "application", "octet-stream", filename=text(f"name{number}"))
    # Only the older interface writes encoded words in a charset other than UTF-8.
    words = email.charset.Charset(charset)
    words.output_codec = words.output_charset  # else some get Python's own name for the codec, such as "big5_tw"
    subject = email.header.Header(text("subject"), words, header_name="Subject").encode(linesep="\r\n")
    (directory / "message").write_bytes(f"Subject: {subject}\r\n".encode() + message.as_bytes())


def read(directory):
    message = email.message_from_bytes((directory / "message").read_bytes(), policy=email.policy.SMTP)
    defects = [defect for part in message.walk() for defect in part.defects]
    if defects:
        sys.exit(f"defects: {defects}")
    content = {
        "subject": message["Subject"].strip().encode(),
        "text": message.get_body(["plain"]).get_content().encode(),
        "html": message.get_body(["html"]).get_content().encode(),
    }
    for number, part in enumerate(part for part in message.walk() if part.is_attachment()):
        content[f"name{number}"] = part.get_filename().encode()
        content[f"data{number}"] = part.get_payload(decode=True)
    for name, data in content.items():
        (directory / name).write_bytes(data)


if __name__ == "__main__":
    {"write": write, "read": read}[sys.argv[1]](pathlib.Path(sys.argv[2]), *sys.argv[3:])
