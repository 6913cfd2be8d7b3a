/*
 * Checks the index held in memory and the parts around it: items with their typed properties, the
 * table ordered by UID, the merging of flags and the cache of stored indexes. Items are handles:
 * once appended, a change made through one shows in searches of the index, and removing the row
 * empties the handle. Small indexes come from a helper that names each row after its UID, so
 * results can be compared as lists of numbers.
 */
#include "store/index/sorted_index.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/xml_document.h"
#include "store/index/files/index_cache.h"
#include "store/index/flag_list.h"
#include "store/index/flat_item.h"

namespace ombrelin {
namespace {

using testing::ElementsAre;

// The UIDs may come in any order; UID 7 makes the row m7.
SORTEDSTOREINDEXTYPE IndexOf(std::initializer_list<uint32_t> uids) {
  SORTEDSTOREINDEXTYPE index;
  index.InitEmpty({});
  for (const uint32_t uid : uids) {
    IndexItem item = index.NewItem("m" + std::to_string(uid));
    item.SetProperty("UID", uid);
    EXPECT_TRUE(index.AppendItem(item));
  }
  return index;
}

std::vector<int> UidsOf(const IndexItemList& items) {
  std::vector<int> uids;
  for (const IndexItem& item : items) uids.push_back(item.GetPropertyAsInteger("UID"));
  return uids;
}

// Numeric properties are normalised when set: text without digits becomes 0, and -1 wraps to
// 4294967295, the largest unsigned 32-bit number. SUBJECT stays text, and reading it as a number
// takes the leading 12. READ follows from the flags.
TEST(IndexItem, KeepsTextsAndNumbersByTheirRules) {
  IndexItem item = IndexOf({}).NewItem("a");
  item.SetNodeText("FLAGSTATUS", "\\Seen \\Flagged");
  item.SetNodeText("SIZE", "no digits");
  item.SetNodeText("STATE", "-1");
  item.SetNodeText("SUBJECT", "12 monkeys");
  // Characters that would break the markup are refused in a property name.
  EXPECT_FALSE(item.SetNodeText("A><B", "x"));
  EXPECT_EQ(item.GetPropertyAsInteger("SUBJECT"), 12);
  EXPECT_EQ(item.GetPropertyAsString("READ"), "1");

  // An empty text removes the property, so FLAGSTATUS and SUBJECT are missing from the map below,
  // while READ stays and turns to 0.
  item.SetNodeText("FLAGSTATUS", "");
  item.SetAttributeText("SUBJECT", "");
  EXPECT_EQ(item.GetPropertiesAsMap(),
            (PropertyTexts{{"ID", "a"}, {"READ", "0"}, {"SIZE", "0"}, {"STATE", "4294967295"}}));

  // The mask limits what is copied: the subject is passed over, and READ follows the flag,
  // whatever its case.
  SetNodeValues(item, FetchMask::Flags, {.SUBJECT = "ignored", .FLAGSTATUS = "\\SEEN"});
  EXPECT_EQ(GetStoreIndexItemFromNode(item, FetchMask::All).SUBJECT, "");
  EXPECT_EQ(item.GetPropertyAsInteger("READ"), 1);
}

TEST(IndexItem, FindsEachPropertyAsOthersComeAndGo) {
  SORTEDSTOREINDEXTYPE index = IndexOf({});
  IndexItem item = index.NewItem("b");
  // In byte order these names lie on both sides of ID, some right beside it, such as ICAL and IE.
  // The absent ones include a prefix and an extension of ID, which a loose comparison would take
  // for a match.
  const std::vector<std::string> names = {"A", "HZ", "IA", "ICAL", "IE", "Z", "_X", "a"};
  const auto expect_all = [&](std::string_view id) {
    EXPECT_EQ(item.Id(), id);
    for (const std::string& name : names) EXPECT_EQ(item.GetPropertyAsString(name), name + "-value") << name;
    for (const char* absent : {"I", "IC", "IDE", "AA", "J", "b", ""}) EXPECT_EQ(item.GetPropertyAsString(absent), "");
  };
  for (const std::string& name : names) item.SetAttributeText(name, name + "-value");
  expect_all("b");

  // Entries that come and go before the ID move it.
  item.SetAttributeText("A", "");
  item.SetAttributeText("IA", "");
  item.SetAttributeText("ID", "a-longer-id");
  item.SetAttributeText("A", "A-value");
  item.SetAttributeText("IA", "IA-value");
  item.SetAttributeText("AB", "x");
  item.RemoveNodeProperty("AB");
  expect_all("a-longer-id");

  ASSERT_TRUE(index.AppendItem(item));
  // The item now stands for the row in the index, so the new property and the new ID must be found
  // there, and the old ID must be gone.
  item.SetAttributeText("HA", "in the index");
  item.SetAttributeText("ID", "c");
  EXPECT_FALSE(index.HasMessageID("a-longer-id"));
  ASSERT_TRUE(index.SelectNodeByMessageID("c"));
  EXPECT_EQ(index.SelectNodeByMessageID("c")->GetPropertyAsString("HA"), "in the index");
  EXPECT_THAT(UidsOf(index.SelectAll()), ElementsAre(1));
  expect_all("c");
}

TEST(FlatItem, GoesIntoAnElementOfADocument) {
  const XmlDocument document = XmlDocument::Parse("<B><E/><E/></B>").value();
  // Index 1 is the second element, as counting starts at 0. The mask keeps the subject out, and
  // READ is added with the flags.
  SetStoreItemValues(GetDocumentNodeByIndex(document, 1), FetchMask::Flags, {.SUBJECT = "no", .FLAGSTATUS = "\\Seen"});
  EXPECT_THAT(document.Xml(), testing::EndsWith("<E><FLAGSTATUS>\\Seen</FLAGSTATUS><READ>1</READ></E></B>"));
}

TEST(SortedIndex, GivesUidsAndRefusesASecondRowOfOneId) {
  SORTEDSTOREINDEXTYPE index = IndexOf({41, 7});
  IndexItem next = index.NewItem("next");
  IndexItem clash = index.NewItem("clash");
  IndexItem twin = index.NewItem("m7");
  // UID 41 is taken, so the row is accepted but renumbered: next gets 42, and clash gets 43. A
  // repeated ID, by contrast, is refused, both on appending and on renaming.
  clash.SetProperty("UID", 41);
  EXPECT_TRUE(index.AppendItem(next));
  EXPECT_TRUE(index.AppendItem(clash));
  EXPECT_FALSE(index.AppendItem(twin));
  EXPECT_FALSE(next.SetAttributeText("ID", "m7"));
  EXPECT_THAT(UidsOf(index.SelectAll()), ElementsAre(7, 41, 42, 43));
  EXPECT_EQ(index.getLastUID(), 43u);
}

TEST(SortedIndex, SelectsRanges) {
  struct Case {
    int32_t Lower, Upper;
    std::vector<int> Uids;
  };
  const SORTEDSTOREINDEXTYPE index = IndexOf({1, 3, 4});
  // An upper bound of -1 means the last row. With a lower bound beyond the end it still gives that
  // row, so 5 to -1 selects UID 4, whereas 5 to 9 selects nothing.
  for (const Case& c : std::vector<Case>{
           {5, -1, {4}}, {5, 9, {}}, {2, 2, {}}, {2, 3, {3}}, {1, 2, {1}}, {-1, -1, {1, 3, 4}}, {4, 1, {}}}) {
    EXPECT_EQ(UidsOf(index.SelectNodeRangeByMessageUID(c.Lower, c.Upper)), c.Uids) << c.Lower << ".." << c.Upper;
  }
  // Positions count from 0, so 1 to 1 is UID 3. A start beyond the end selects the whole index
  // here, unlike a UID range.
  for (const Case& c :
       std::vector<Case>{{-1, -1, {}}, {0, -1, {1, 3, 4}}, {1, 1, {3}}, {5, 7, {1, 3, 4}}, {2, 0, {}}}) {
    EXPECT_EQ(UidsOf(index.SelectNodeRangeByPosition(c.Lower, c.Upper)), c.Uids) << c.Lower << ".." << c.Upper;
  }
}

TEST(SortedIndex, ItemsAndSearchesFollowChanges) {
  SORTEDSTOREINDEXTYPE index = IndexOf({1, 2, 3, 4});
  IndexItemList items = index.SelectAll();
  items[3].SetNodeText("SUBJECT", "same");
  EXPECT_EQ(index.SelectNodeByProperty("SUBJECT", "same")->Id(), "m4");
  // The same text now stands in an earlier row, so an answer remembered from the first search
  // would be wrong.
  items[1].SetNodeText("SUBJECT", "same");
  EXPECT_EQ(index.SelectNodeByProperty("SUBJECT", "same")->Id(), "m2");
  EXPECT_FALSE(index.SelectNodeByProperty("SUBJECT", "SAME"));

  // An unknown ID is passed over. The handle of m2 becomes empty, while that of m4 stays usable
  // and moves up to sequence number 2.
  index.RemoveItemsByID({"m1", "m2", "absent"});
  EXPECT_FALSE(items[1].HasItemSelected());
  EXPECT_TRUE(items[3].SetAttributeText("ID", "renamed"));
  EXPECT_EQ(items[3].GetPropertyAsInteger("SEQ"), 2);
  EXPECT_EQ(index.SelectNodeByProperty("SUBJECT", "same")->Id(), "renamed");
  EXPECT_FALSE(index.HasMessageID("m4"));
  EXPECT_EQ(index.getLength(), 2u);
}

TEST(SortedIndex, CountsFlags) {
  SORTEDSTOREINDEXTYPE index = IndexOf({1, 2, 9});
  index.SelectAll()[0].SetNodeText("FLAGSTATUS", "\\RECENT \\Deleted");
  index.SelectAll()[2].SetNodeText("FLAGSTATUS", "\\SEEN \\FLAGGED \\ANSWERED");
  // FirstSeen is a position that counts from 1: the seen row is the third one, although its UID is
  // 9.
  EXPECT_EQ(index.GetFolderDetails(), (FOLDERSTATUSTYPE{.Deleted = 1,
                                                        .Answered = 1,
                                                        .Flagged = 1,
                                                        .FirstSeen = 3,
                                                        .Messages = 3,
                                                        .Seen = 1,
                                                        .Recent = 1,
                                                        .LastUID = 9}));
  EXPECT_EQ(index.GetFirstUnseen(), 2u);
}

TEST(FlagList, MergesChanges) {
  struct Case {
    std::string Flags, Change, Merged;
    int Seen, Flagged;
  };
  // A change without signs replaces the flags; with signs it edits them, and a backslash may be
  // left out. The counters receive differences, so losing \\Flagged gives -1. Losing \\Recent is
  // not counted. The case is copied because the merge rewrites its flags.
  for (Case c : std::vector<Case>{
           {"\\Flagged \\Recent", "\\Seen", "\\Seen", 1, -1},
           {"\\Seen \\Recent", "+Flagged -Seen", "\\Recent \\Flagged", -1, 1},
           {"\\SEEN", "+seen", "\\SEEN", 0, 0},
           {"$Forwarded \\SEEN", "-$Forwarded +$Junk", "\\SEEN $Junk", 0, 0},
       }) {
    FOLDERSTATUSTYPE counters;
    // Worked out before the call, which overwrites the flags with the merged text.
    const bool changes = c.Flags != c.Merged;
    EXPECT_EQ(MergeItemFlagsWithNotifyFlags(c.Flags, c.Change, &counters), changes) << c.Change;
    EXPECT_EQ(c.Flags, c.Merged);
    EXPECT_EQ(counters, (FOLDERSTATUSTYPE{.Flagged = c.Flagged, .Seen = c.Seen})) << c.Change;
  }
}

TEST(IndexCache, DropsTheLeastRecentlyUsedBeyondItsBudget) {
  const FileInfo version{.Inode = 1};
  const auto stored = std::make_shared<const StoredIndex>(StoredIndex{.File = version});
  // The budget holds two of these entries but not three. Finding "a" makes "b" the one unused for
  // longest, so "b" goes when "c" arrives.
  IndexCache cache(2500);
  cache.Keep("a", stored);
  cache.Keep("b", stored);
  EXPECT_TRUE(cache.Find("a", version));
  cache.Keep("c", stored);
  EXPECT_FALSE(cache.Find("b", version));
  EXPECT_TRUE(cache.Find("a", version));
  // An entry answers only for the exact version of its file; one nanosecond of difference is a
  // miss.
  EXPECT_FALSE(cache.Find("a", {.Inode = 1, .ModifiedNanoseconds = 1}));
}

}  // namespace
}  // namespace ombrelin
