/*
 * Checks how values are looked up in raw vCard and iCalendar text, how such text is edited in
 * place, how long values are folded and how a contact group's text is taken apart. Lookups take
 * either a string or a VCALPropertyFinder built from one, and must pass over names that merely
 * occur inside another value. The editing calls change the string they are given, so their order
 * within a test matters.
 */
#include "formats/vdata/property_finder.h"

#include <gmock/gmock.h>

#include "formats/vdata/contact_group_text.h"
#include "formats/vdata/text_editing.h"
#include "foundation/encoded_words.h"
#include "sample_texts.h"
#include "support/sandbox.h"

namespace ombrelin {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(PropertyFinder, ReadsAValueWhateverItsLineLooksLike) {
  // In the first row \, loses its backslash and \n becomes CR LF, but \\n ends as a backslash and
  // an n, so escapes must be read from left to right. Unfolding drops the line break and just one
  // blank or tab, hence the gap before "words" and none before "joined".
  const struct {
    const char *Text, *Name, *Value;
  } cases[] = {
      {"summary: a\\, b\\nc\\\\n\r\n", "SUMMARY", "a, b\r\nc\\n"},
      {"SUMMARY:two\r\n  words\r\n\tjoined\r\nX:1\r\n", "SUMMARY", "two wordsjoined"},
      {"SUMMARY-X:no\nX:SUMMARY:no\nSUMMARY:yes", "SUMMARY", "yes"},
      {"NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:gr=C3=\r\n=BCn=\r\n tee\r\nX:1\r\n", "NOTE", "grün tee"},
      {"NOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=ISO-8859-1:gr=FCn\r\n", "NOTE", "grün"},
      {"ATTENDEE;CN=\"Doe: J\";\r\n RSVP=TRUE:MAILTO:j@x.test\r\n", "ATTENDEE", "MAILTO:j@x.test"},
      {"DTSTART;TZID=(GMT+01:00) Amsterdam:20200101T100000\r\n", "DTSTART", "20200101T100000"},
      {"DTSTART;VALUE=DATE-TIME:2020-01-01T10:00:00\r\n", "DTSTART", "2020-01-01T10:00:00"},
      {"DESCRIPTION:one\nUID:two\r\nUID:3\r\n", "DESCRIPTION", "one\r\nUID:two"},
      {"BEGIN:VTODO\r\nUID:1\nSUMMARY:mixed\nEND:VTODO\r\n", "SUMMARY", "mixed"},
      {"TEL;WORK:1\r\nitem1.TEL;HOME:2\r\n", "TEL;HOME:", "2"},
  };
  for (const auto& c : cases) EXPECT_EQ(getVCALString(c.Text, c.Name), c.Value) << c.Text;
}

TEST(PropertyFinder, LooksPastZonesAndAlarms) {
  std::string text = CrLf(kBerlinEvent);
  // The second alarm lands behind the first, so the alarm found at the end is the one with the
  // TRIGGER, and skipping a single alarm would not hide DESCRIPTION.
  InsertVCALLineBefore(text, "BEGIN:VALARM\r\nDESCRIPTION:Second\r\nEND:VALARM", "END:VEVENT");
  const VCALPropertyFinder finder(text);
  EXPECT_THAT(getVCALStrings(finder, "DTSTART"), ElementsAre("20240702T100000"));
  EXPECT_EQ(GetVCALItem(finder, "DTSTART", VCALValueForm::WholeLine)->Value, "TZID=Berlin:20240702T100000");
  EXPECT_FALSE(HasVCALProperty(finder, "DESCRIPTION"));
  EXPECT_EQ(getVCALString(FindVSection(text, "valarm")->Inner, "TRIGGER"), "-PT1H30M");
}

TEST(PropertyFinder, EncodedWordsDecodeToTheSameText) {
  const auto item =
      GetVCALItem("N;ENCODING=QUOTED-PRINTABLE:M=C3=BCller?;;a_b\\nc\r\n", "N", VCALValueForm::EncodedWords);
  // Each part is encoded by itself so that the semicolons stay separators. Inside an encoded word
  // ? and _ have a meaning of their own, so they turn into =3F and =5F.
  EXPECT_EQ(item->Value, "=?UTF-8?Q?M=C3=BCller=3F?=;;=?UTF-8?Q?a=5Fb=0D=0Ac?=");
  EXPECT_EQ(RemoveQPMarkup(item->Value), "Müller?;;a_b\r\nc");
}

TEST(PropertyFinder, TakesAValueAfterItsFirstOrLastColon) {
  const VCALPropertyFinder finder("NOTE:see URL:elsewhere\r\nURL;WORK:https://x.test\r\n");
  EXPECT_EQ(GetVCALPropertyValue(finder, "URL", VCALColon::First), "https://x.test");
  // By default the value starts after the last colon, so one that may hold a colon needs
  // VCALColon::First.
  EXPECT_EQ(GetVCALPropertyValue(finder, "URL"), "//x.test");
  EXPECT_EQ(GetVALAttribute("ATTENDEE;X-CN=no;CN=\"a;b:c\":mailto:x", "cn="), "a;b:c");
}

TEST(PropertyFinder, HandsOutStoredValuesWhole) {
  const Sandbox sandbox;
  const std::string card = CrLf(R"(
BEGIN:VCARD
NOTE;ENCODING=QUOTED-PRINTABLE:first=0D=0A=
second
ORG:a\,b\\c
PHOTO;ENCODING=BASE64:
 AAAA
 BBBB

LOGO;ENCODING=BASE64:CCCC
 DDDD
END:VCARD

)");
  EXPECT_EQ(GetVPropFromData("NOTE", card)->Value, "first=0D=0Asecond");
  EXPECT_EQ(GetVPropFromData("ORG", card, VFolds::Remove, 2.1)->Value, "a,b\\\\c");
  EXPECT_EQ(GetVPropFromData("ORG", card, VFolds::Remove, 3.0)->Value, "a,b\\c");
  EXPECT_EQ(GetVPropFromData("PHOTO", card)->Value, "AAAABBBB");
  EXPECT_EQ(GetVPropFromData("PHOTO", card, VFolds::Keep)->Value, "\r\n AAAA\r\n BBBB");
  // Has to come before LOGO is read: PHOTO ends in a blank line and logs nothing, while LOGO runs
  // straight into END:VCARD and is reported, though its value is still whole.
  EXPECT_EQ(sandbox.Output(OutputChannel::Debugger), "");
  EXPECT_EQ(GetVPropFromData("LOGO", card)->Value, "CCCCDDDD");
  EXPECT_THAT(sandbox.Output(OutputChannel::Debugger), HasSubstr("not terminated correctly"));
  EXPECT_FALSE(GetVPropFromData("N", card));
}

TEST(TextEditing, TouchesOnlyWholeLinesAndBlocks) {
  std::string text = "A:METHOD:x BEGIN:VALARM\nMETHOD:PUB\n LISH\nBEGIN:VALARM\nB:1\nEND:VALARM\nB;P=1:2\n";
  EXPECT_TRUE(RemoveVPropLine(text, "METHOD"));
  // Run while the alarm is still there, to show that the B inside it is passed over. The parameter
  // P=1 survives the new value.
  EXPECT_TRUE(ReplaceVCALPropertyValue(text, "B", "3"));
  EXPECT_TRUE(RemoveVSection(text, "VALARM"));
  EXPECT_FALSE(RemoveVSection(text, "VALARM"));
  EXPECT_EQ(text, "A:METHOD:x BEGIN:VALARM\nB;P=1:3\n");
}

TEST(TextEditing, RemovesEveryLineOfANameButThoseOfAnAlarm) {
  std::string text = "EXDATE:1\n ,2\nA:1\nexdate;TZID=Z:3\nBEGIN:VALARM\nEXDATE:4\nEND:VALARM\nEXDATE:5\n";
  RemoveVPropLines(text, "EXDATE");
  EXPECT_EQ(text, "A:1\nBEGIN:VALARM\nEXDATE:4\nEND:VALARM\n");
}

TEST(Folding, KeepsEscapesAndCharactersWhole) {
  const VFoldStyle style{.Width = 5, .LineEnding = "|", .KeepWith = '\\', .BreakAt = ' '};
  EXPECT_EQ(GetWrappedVCARDValue("ab cd", style), "ab cd");
  EXPECT_EQ(GetWrappedVCARDValue("ab cd ef", style), "ab |cd |ef");
  // The backslash would fit as fifth character but may not be parted from its comma, so the line
  // ends after four. The ü, two bytes in UTF-8, moves down likewise.
  EXPECT_EQ(GetWrappedVCARDValue("abcd\\,e", style), "abcd| \\,e");
  EXPECT_EQ(GetWrappedVCARDValue("abcdüe", style), "abcd| üe");
  EXPECT_EQ(GetWrappedVCARDValue(std::string(7, '\\'), style), std::string(5, '\\') + "| \\\\");
}

TEST(ContactGroupText, IsTakenApart) {
  const ContactGroupData group = ParseGroupData("NAME:Choir\r\na@x.test\r\n\r\nUID:7\r\nb@x.test");
  EXPECT_EQ(group.Name, "Choir");
  EXPECT_EQ(group.UID, "7");
  EXPECT_THAT(group.Members, ElementsAre("a@x.test", "b@x.test"));
}

}  // namespace
}  // namespace ombrelin
