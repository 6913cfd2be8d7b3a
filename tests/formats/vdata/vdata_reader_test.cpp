/*
 * Exercises a reader that turns text into a tree of sections and properties, lets them be found
 * and changed, and writes the tree out again for a given version. Folds are either kept, which
 * gives back the same bytes, or removed on loading. Saving and lookups depend on an earlier
 * successful load.
 */
#include "formats/vdata/vdata_reader.h"

#include <gmock/gmock.h>

#include "sample_texts.h"
#include "support/sandbox.h"

namespace ombrelin {
namespace {

using ::testing::HasSubstr;

constexpr std::string_view kCard = R"(
BEGIN:VCARD
VERSION:2.1
TEL;type=WORK;type=VOICE;type=pref:1
TEL;HOME;FAX:2
TEL;HOME:3
item1.X-ABRELATEDNAMES;type=pref:Kim
item1.X-ABLabel:_$!<Spouse>!$_
NOTE;ENCODING=QUOTED-PRINTABLE:one=0D=0A=
two
TITLE:folded
  title
a stray line. No colon
ROLE;X="a:b":c
PHOTO;ENCODING=BASE64:AAAA
 BBBB

END:VCARD
)";

// A failed load is reported here, but the reader is returned all the same.
VDataReader Load(std::string_view text, VFolds folds = VFolds::Remove) {
  VDataReader reader;
  EXPECT_TRUE(reader.LoadFromBuffer(text, folds));
  return reader;
}

TEST(VDataReader, WritesBackWhatItRead) {
  // substr(1) drops the line break that opens the raw string, which leaves a card with bare LF
  // endings; these have to survive as well.
  for (const std::string& text : {CrLf(kCard), std::string(kCard.substr(1)), CrLf(kBerlinEvent)}) {
    EXPECT_EQ(Load(text, VFolds::Keep).Serialize(2.1), text);
  }
  EXPECT_EQ(Load(StringReplaceAll(CrLf(kCard), "\r", "\r\r"), VFolds::Keep).Serialize(2.1), CrLf(kCard));
  // Sections left open are closed at the end, the innermost first.
  EXPECT_EQ(Load("BEGIN:A\nBEGIN:B\nX:1").Serialize(2.0), "BEGIN:A\nBEGIN:B\nX:1\nEND:B\nEND:A\n");
}

TEST(VDataReader, FindsAndChangesPropertiesByPath) {
  VDataReader reader = Load(CrLf(kBerlinEvent));
  EXPECT_EQ(reader.GetPropA("VEVENT.DTSTART")->Attributes, "TZID=Berlin");
  EXPECT_EQ(reader.GetPropA("VEVENT.RRULE")->Value, "FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,TH;COUNT=6");
  // The path leads to a section, not to a property, so nothing is found.
  EXPECT_FALSE(reader.GetPropA("VEVENT"));
  EXPECT_FALSE(reader.SetPropA("VTODO.UID", "1"));

  EXPECT_TRUE(reader.SetPropA("VEVENT.PRIORITY", "9"));
  EXPECT_TRUE(reader.AddPropA("VEVENT.URL", "u", "A=b", "item2"));
  EXPECT_TRUE(reader.Root()->RemoveProperty("VEVENT.RRULE"));
  reader.Root()->FindSectionByPath("VEVENT.VALARM")->SetEnabled(false);
  // RRULE and the alarm stood between PRIORITY and END:VEVENT. The match therefore also proves
  // that the first is removed and the disabled second is not written.
  EXPECT_THAT(reader.Serialize(2.0), HasSubstr("PRIORITY:9\r\nitem2.URL;A=b:u\r\nEND:VEVENT"));
}

TEST(VDataReader, FindsPropertiesByTypeAndLabel) {
  const VDataReader reader = Load(CrLf(kCard));
  const VDataSection& card = *reader.Root();
  EXPECT_EQ(card.GetPropertyValue("TEL"), "1");
  EXPECT_EQ(card.GetPropertyValue("NOTE"), "one\\ntwo");
  // Contains accepts HOME beside FAX, while Equals wants HOME alone and goes on to the third
  // number.
  EXPECT_EQ(card.FindPropertyByTypes("TEL", "home", VTypeMatch::Contains)->Value, "2");
  EXPECT_EQ(card.FindPropertyByTypes("TEL", "home", VTypeMatch::Equals)->Value, "3");
  // The WORK number also carries VOICE and pref, which do not count against the match; a FAX it
  // lacks does.
  EXPECT_TRUE(card.FindMatchingProperty(VDataProperty("TEL", "", "WORK"), VTypeMatch::SameSet));
  EXPECT_FALSE(card.FindMatchingProperty(VDataProperty("TEL", "", "WORK;FAX"), VTypeMatch::SameSet));
  // The label belongs to the property that shares its group item1. It is compared without its _$!<
  // >!$_ wrapping and without regard to case.
  EXPECT_EQ(card.FindLabelledProperty("X-ABLabel", "spouse", "X-ABRELATEDNAMES")->Value, "Kim");
  EXPECT_EQ(card.GetGroupedLabel("ITEM1")->Label, "_$!<Spouse>!$_");
}

TEST(VDataReader, AnUnterminatedPhotoSwallowsNothing) {
  const VDataReader reader = Load(CrLf("BEGIN:VCARD\nPHOTO;ENCODING=BASE64:AA\n BB\nTEL:1\nEND:VCARD\n\n"));
  EXPECT_EQ(reader.Serialize(3.0), CrLf("BEGIN:VCARD\nPHOTO;ENCODING=b:AABB\nTEL:1\nEND:VCARD\n"));
}

TEST(VDataReader, RefusesTextWithoutAnObjectOrWithEndlessNesting) {
  std::string nested;
  for (int depth = 0; depth < 100'000; ++depth) nested += "BEGIN:A\r\n";
  VDataReader reader;
  EXPECT_FALSE(reader.LoadFromBuffer("VERSION:2.1\r\n"));
  // 100,000 levels must be turned down with a plain false rather than exhaust the stack.
  EXPECT_FALSE(reader.LoadFromBuffer(nested));
  EXPECT_FALSE(reader.GetPropA("VERSION"));
}

TEST(VDataReader, NeverEmptiesAFile) {
  const Sandbox sandbox;
  const std::string path = sandbox.Write("a.VCF", CrLf(kCard));
  VDataReader reader;
  // Nothing is loaded yet, so saving has to fail and leave the file alone. The load that follows
  // proves that the card is still there.
  EXPECT_FALSE(reader.SaveToFile(path, 2.1));
  ASSERT_TRUE(reader.LoadFromFile(path));
  ASSERT_TRUE(reader.SaveToFile(path, 2.1));
  EXPECT_THAT(sandbox.Read(path), HasSubstr("TITLE:folded title\r\n"));
}

}  // namespace
}  // namespace ombrelin
