/*
 * Runs whole cards and calendars through ReformatVData, which rewrites them for a target version
 * and repairs events on the way, and then tests the encoding steps for single properties and for
 * 7-bit storage. The table tests wrap each line in a complete object before and after, so the
 * VERSION line and the framing are compared as well. Expected texts are exact, including the order
 * of parameters and the places where lines fold.
 */
#include "formats/vdata/reformat.h"

#include <gmock/gmock.h>

#include "formats/vdata/property_encoding.h"
#include "formats/vdata/seven_bit.h"
#include "sample_texts.h"

namespace ombrelin {
namespace {

using ::testing::HasSubstr;

struct LineCase {
  const char* Before;
  const char* After;
};

std::string Card(std::string_view version, std::string_view lines) {
  // Without lines no empty line is left behind, so an After of "" stands for a property that is
  // dropped altogether.
  return CrLf(Concat("BEGIN:VCARD\nVERSION:", version, "\n", lines, lines.empty() ? "" : "\n", "END:VCARD\n"));
}

std::string Event(std::string_view lines) {
  return CrLf(Concat("BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\n", lines, "\nEND:VEVENT\nEND:VCALENDAR\n"));
}

TEST(Reformat, UpgradesACard) {
  // In the FN row with \xC3 and \xBC a fold splits the two bytes of one ü, so lines must be joined
  // before the text is checked as UTF-8. A lone \xFC is not valid UTF-8 and gives the error text
  // instead.
  const LineCase cases[] = {
      {"TEL;CELL;VOICE:1", "TEL;type=CELL;type=VOICE:1"},
      {"TEL:1", "TEL;type=VOICE:1"},
      {"EMAIL;WORK;INTERNET:a@x.test", "EMAIL;TYPE=WORK:a@x.test"},
      {"EMAIL;PREF;INTERNET:a@x.test", "EMAIL;TYPE=PREF;TYPE=INTERNET:a@x.test"},
      {"URL;X-CUSTOM:http://x.test/", "URL;TYPE=X-CUSTOM:http://x.test/"},
      {"X-SKYPE:jo doe", "IMPP;X-SERVICE-TYPE=Skype:skype:jodoe"},
      {"ADR;HOME;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:;;S=FCd=0D=0A=\n1", "ADR;TYPE=HOME:;;Süd\\n1"},
      {"N:=?UTF-8?Q?M=C3=BCller?=;Jo\\;e;;", "N:Müller;Jo\\;e;;"},
      {"FN:\xC3\n \xBC", "FN:ü"},
      {"FN:\xFC", "FN:Conversion Error"},
      {"ANNIVERSARY:2001-02-03", "ANNIVERSARY:2001-02-03\nitem29.X-ABDATE:2001-02-03\nitem29.X-ABLabel:Anniversary"},
      {"TITLE:", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ReformatVData(Card("2.1", c.Before), 3.0), Card("3.0", c.After));
}

TEST(Reformat, DowngradesACard) {
  // In the NOTE row \n is a line break and becomes =0D=0A, but \\new is an escaped backslash
  // followed by "new" and has to stay as it is. The fold takes one of the two blanks before C:
  // with it.
  const LineCase cases[] = {
      {"TEL;TYPE=SCHOOL:1", "TEL;MAIN:1"},
      {"TEL;type=fax,home:1", "TEL;HOME;FAX:1"},
      {"EMAIL;TYPE=INTERNET,HOME,PREF:a@x.test", "EMAIL;HOME;PREF:a@x.test"},
      {"EMAIL;TYPE=WORK:a@x.test", "EMAIL;WORK;INTERNET:a@x.test"},
      {"item1.EMAIL;TYPE=WORK:a@x.test", "item1.EMAIL;INTERNET:a@x.test"},
      {"X-MSN;TYPE=HOME:jo", "X-MS-IMADDRESS:jo"},
      {"ADR:;;Süd\\n1;A\xC2\xA0Z", "ADR;OTHER;ENCODING=QUOTED-PRINTABLE:;;S=C3=BCd=0D=0A1;A Z"},
      {"FN:=?UTF-8?Q?J=C3=B6_D?=", "FN;ENCODING=QUOTED-PRINTABLE:J=C3=B6 D"},
      {"NOTE:a\\nb\n  C:\\\\new", "NOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:a=0D=0Ab C:\\\\new"},
      {"PHOTO;ENCODING=b:AAAA\n BB==", "PHOTO;ENCODING=b:AAAA\n BB=="},
  };
  for (const auto& c : cases) EXPECT_EQ(ReformatVData(Card("3.0", c.Before), 2.1), Card("2.1", c.After));
}

TEST(Reformat, ALongNoteSurvivesBothVersionsAndLineEndings) {
  std::string note;
  // One round is 23 bytes, so the note has 6900 and needs many folds. They meet multi-byte
  // characters, escapes and equals signs at changing offsets.
  for (int line = 0; line < 300; ++line) note += "größer = 😀\\, ja?\\n";
  for (const std::string& card : {Card("3.0", "NOTE:" + note), RemoveCharacters(Card("3.0", "NOTE:" + note), "\r")}) {
    const std::string again = ReformatVData(ReformatVData(card, 2.1), 3.0);
    // Decoded values are compared, since the folds need not fall in the same places again.
    EXPECT_EQ(getVCALString(again, "NOTE"), getVCALString(card, "NOTE"));
    EXPECT_EQ(Contains(again, "\r"), Contains(card, "\r"));
  }
}

TEST(Reformat, CleansAnEvent) {
  // COUNT wins over UNTIL, while a COUNT of 0 and an UNTIL in the year 4500 are both dropped.
  // 65535 is -1 in 16 bits, hence -1SU. The line break decoded from the SUMMARY has to be written
  // as \n, or the END:VEVENT after it would become a line and close the event early.
  const LineCase cases[] = {
      {"UID:\nRRULE:FREQ=DAILY;UNTIL=20300101;COUNT=5", "UID:id\nRRULE:FREQ=DAILY;COUNT=5"},
      {"RRULE:FREQ=MONTHLY;COUNT=0;BYDAY=65535SU;UNTIL=45001231T230000", "RRULE:FREQ=MONTHLY;BYDAY=-1SU\nUID:id"},
      {"UID:1\nRRULE:FREQ=MONTHLY;BYMONTHDAY=05", "UID:1\nRRULE:FREQ=MONTHLY;BYMONTHDAY=05"},
      {"UID:1\nDTSTART:20200101T100000-0500\nDTEND:2020-01-02", "UID:1\nDTSTART:20200101T100000\nDTEND:2020-01-02"},
      {"UID:1\nSUMMARY:=?UTF-8?Q?=C3=A4;_b=0D=0AEND:VEVENT?=", "UID:1\nSUMMARY:ä; b\\nEND:VEVENT"},
      {"UID:1\nDTSTAMP:1\nDTSTAMP:2\nEND:VEVENT\nBEGIN:VEVENT\nDTSTAMP:3",
       "UID:1\nDTSTAMP:1\nEND:VEVENT\nBEGIN:VEVENT\nDTSTAMP:3"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReformatVData(Event(c.Before), 2.0, "id"), Event(c.After));
  EXPECT_THAT(ReformatVData("BEGIN:VCALENDAR\nBEGIN:VTODO\nEND:VTODO\n", 2.0, "id"),
              HasSubstr("VTODO\nUID:id\nEND:VTODO"));
  EXPECT_EQ(ReformatVData("no object", 2.0), "");
}

TEST(PropertyEncoding, TurnsEncodedWordsIntoTheEncodingAskedFor) {
  VDataProperty name("N", "=?UTF-8?Q?=C3=A4_b?=;x=y");
  ReformatProperty(name, VEncoding::QuotedPrintable);
  // The equals sign of the plain part x=y must become =3D, or a reader would take it for the start
  // of an escape. The semicolon stays bare as separator.
  EXPECT_EQ(name.GetValue(), "=C3=A4 b;x=3Dy");
  EXPECT_EQ(name.GetAttributes(), "ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8");

  VDataProperty title("TITLE", "=?UTF-8?Q?=C3=A4?=", "X=1");
  ReformatProperty(title, VEncoding::Base64, "UTF-8");
  EXPECT_EQ(title.GetValue(), "w6Q=");
  EXPECT_EQ(title.GetAttributes(), "X=1;ENCODING=BASE64;CHARSET=UTF-8");

  // Only the part that needs it is encoded, and one that is already an encoded word is not encoded
  // a second time.
  EXPECT_EQ(QPEncodeStructuredValue("a b;ä;=?UTF-8?Q?x?=", QPForm::EncodedWord).Text,
            "a b;=?UTF-8?Q?=C3=A4?=;=?UTF-8?Q?x?=");
}

TEST(SevenBit, EncodesOnlyWhatNeedsItAndComesBack) {
  const std::string plain = CrLf(kBerlinEvent);
  EXPECT_EQ(ConvertUTF8VCalendarTo7Bit(plain), plain);

  const std::string stored = ConvertUTF8VCalendarTo7Bit(Event("SUMMARY;ALTREP=\"x:y\":Gr\n ün\\, a=b"));
  EXPECT_EQ(stored, Event("SUMMARY;ALTREP=\"x:y\";ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:Gr=C3=BCn\\, a=3Db"));
  // Converting twice must change nothing, otherwise the equals signs of the first pass would be
  // escaped again.
  EXPECT_EQ(ConvertUTF8VCalendarTo7Bit(stored), stored);
  EXPECT_EQ(Convert7BitVCalendarToUTF8(stored), Event("SUMMARY;ALTREP=\"x:y\":Grün\\, a=b"));
  EXPECT_EQ(Convert7BitVCalendarToUTF8(Event("DESCRIPTION;ENCODING=QUOTED-PRINTABLE:a=0D=0A=\nb=0Ac")),
            Event("DESCRIPTION:a\\n\n\tb\\n\n\tc"));
}

}  // namespace
}  // namespace ombrelin
