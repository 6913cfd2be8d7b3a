/*
 * Checks how the index file is written, read back and repaired, in its DOM form and its streamed
 * form. Most tests change rows through Edit, which locks the index, applies a change and saves, or
 * drop a prepared file in place; they then compare the file's text, its inode and the rows that
 * ColdRows loads. The inode tells a save in place from a file written anew. The tests on IndexFile
 * run once for each pair of writer and reader, so both must accept what either wrote.
 */
#include <map>
#include <set>
#include <utility>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "each_serialiser.h"
#include "foundation/files.h"
#include "foundation/strings.h"
#include "store/index/files/index_cache.h"
#include "store/index/index_rows.h"
#include "support/indexed_folder.h"

namespace ombrelin {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Key;
using testing::Not;
using testing::StartsWith;

// Tests append further settings straight to this text, and these then apply along with the
// streamed writer and reader.
const std::string kStreamed = SerialiserSettings(true, true);

// Runs `change` on the locked index, which it saves. The rows need no files, as nothing rescans.
template <typename Change>
bool Edit(const IndexedFolder& folder, Change change) {
  // Without the lock nothing is changed or saved. Otherwise the result is that of the save, which
  // also gives up the lock.
  STOREINDEXTYPE index;
  if (!folder.Lock(index, {.Scan = Rescan::Never})) return false;
  change(index);
  return StoreIndex_SaveAndClose(index, SaveIndex::Yes);
}

// An ID that already has a row gets its subject replaced and keeps its UID; a new ID gets the next
// UID. An empty list still runs a save, which some tests use for its effects alone.
bool SetSubjects(const IndexedFolder& folder, const std::vector<std::pair<std::string, std::string>>& subjects) {
  return Edit(folder, [&](STOREINDEXTYPE& index) {
    for (const auto& [id, subject] : subjects) StoreIndex_CreateItem(index, id)->SetNodeText("SUBJECT", subject);
  });
}

bool RemoveRows(const IndexedFolder& folder, std::string_view ids) {
  return Edit(folder, [&](STOREINDEXTYPE& index) { StoreIndex_RemoveItem(index, ids); });
}

// An unchanged inode means that the save wrote into the existing file, a different one that a new
// file took its place. The index file must exist when this is called.
uint64_t InodeOf(const IndexedFolder& folder) { return GetFileInfo(folder.Path("_index.xml"))->Inode; }

TEST(DomForm, ListsRowsByIdUnlessTheOldFormatIsOff) {
  Sandbox sandbox;
  const IndexedFolder folder(sandbox);
  ASSERT_TRUE(SetSubjects(folder, {}));
  EXPECT_EQ(folder.Read("_index.xml"), R"(<BASEELEMENT LASTUID="0"/>)");

  const std::string a = R"(<ELEMENT ID="a" UID="2"><SUBJECT>&lt;&amp;</SUBJECT></ELEMENT>)";
  const std::string b = R"(<ELEMENT ID="b" UID="1"><SUBJECT>x</SUBJECT></ELEMENT>)";
  // b is created first and gets UID 1, yet a with UID 2 stands ahead of it in the file, as the
  // order goes by ID.
  ASSERT_TRUE(SetSubjects(folder, {{"b", "y"}, {"a", "<&"}}));
  ASSERT_TRUE(SetSubjects(folder, {{"b", "x"}}));
  EXPECT_EQ(folder.Read("_index.xml"), R"(<BASEELEMENT LASTUID="2">)" + a + b + "</BASEELEMENT>");

  sandbox.Configure("\"MSXML Index Serialisation Produces Old Format\" = 0");
  // Taking a UID without adding a row raises LASTUID from 2 to 3. With the old format off it is
  // written in hexadecimal, and the rows stand by UID, so b comes before a.
  ASSERT_TRUE(Edit(folder, [](STOREINDEXTYPE& index) { index.SortedIndex.getNextUID(); }));
  EXPECT_EQ(folder.Read("_index.xml"), R"(<BASEELEMENT LASTUID="x00000003">)" + b + a + "</BASEELEMENT>");
}

// The order is kept from save to save and taken from the file on a load, so each step checks it against a sort.
TEST(DomForm, KeepsItsRowsByIdThroughChangesAndLoads) {
  Sandbox sandbox;
  const IndexedFolder folder(sandbox);
  // Another service's file, whose rows are not by ID.
  folder.Drop("_index.xml", R"(<BASEELEMENT LASTUID="4"><ELEMENT ID="t" UID="1"/><ELEMENT ID="m" UID="2"/>)"
                            R"(<ELEMENT ID="k" UID="3"/><ELEMENT ID="c" UID="4"/></BASEELEMENT>)");
  // A std::set iterates in sorted order, which is the order that the file's rows must have after
  // each round.
  std::set<std::string> expected = {"t", "m", "k", "c"};
  const auto file_ids = [&] {
    const std::string text = folder.Read("_index.xml");
    std::vector<std::string> ids;
    for (size_t at = text.find("<ELEMENT ID=\""); at != npos; at = text.find("<ELEMENT ID=\"", at + 1)) {
      // 13 is the length of the text searched for, so the ID starts there and runs to the next
      // quote.
      const size_t begin = at + 13;
      ids.push_back(text.substr(begin, text.find('"', begin) - begin));
    }
    return ids;
  };

  for (int round = 0; round < 8; ++round) {
    // The numbers run 00, 08, 16, 24, 03, 11, 19, 27, so new rows do not arrive in sorted order;
    // being digits they go to the front, while the z rows go towards the end.
    const std::string added = Printf("%02d", (round * 37) % 29);
    const std::string renamed = Printf("r%d", round);
    // Both names are taken before this round's additions. In round 0 they are c and k: c is
    // renamed to r0 and must move to its new place, and k is removed.
    const std::string old_name = *expected.begin();
    const std::string removed = *std::next(expected.begin());
    ASSERT_TRUE(SetSubjects(folder, {{added, "new"}, {Printf("z%d", round), "new"}}));
    ASSERT_TRUE(Edit(folder, [&](STOREINDEXTYPE& index) {
      ASSERT_TRUE(StoreIndex_GetItemByMessageID(index, old_name)->SetNodeText("ID", renamed));
      StoreIndex_RemoveItem(index, removed);
    }));
    expected.erase(old_name);
    expected.erase(removed);
    expected.insert({added, Printf("z%d", round), renamed});
    // After rounds 1 and 4 the next change has to load its rows from the file; after the others it
    // can go on from the cached order.
    if (round % 3 == 1) SharedIndexCache().Clear();
    EXPECT_THAT(file_ids(), testing::ElementsAreArray(expected)) << round;
  }
}

TEST(DomForm, ReadsALargeFileWhateverItsSectionsHold) {
  const Sandbox sandbox;
  const IndexedFolder folder(sandbox);
  // The second subject holds an end tag inside a CDATA section, which a reader that splits the
  // text at end tags would take for the end of the row. With 300 rows the file exceeds 150,000
  // bytes.
  for (const std::string_view subject : {"plain", "<![CDATA[</ELEMENT>]]>"}) {
    std::string text = "<BASEELEMENT>";
    for (int row = 0; row < 300; ++row) {
      text += Concat("<ELEMENT ID='", std::to_string(row), "'><TO>", std::string(500, 'x'), "</TO><SUBJECT>", subject,
                     "</SUBJECT></ELEMENT>");
    }
    folder.Drop("_index.xml", text + "</BASEELEMENT>");
    EXPECT_EQ(folder.ColdRows().size(), 300u);
  }
}

TEST(StreamedForm, RewritesInPlaceAndCollectsItsTombstones) {
  const Sandbox sandbox(kStreamed + "\"Index Garbage Collection Threshold\" = 2");
  const IndexedFolder folder(sandbox);
  ASSERT_TRUE(SetSubjects(folder, {{"aa", "1"}, {"bb", "2"}, {"cc", "a long subject"}}));
  const uint64_t inode = InodeOf(folder);

  ASSERT_TRUE(RemoveRows(folder, "bb"));
  // A row that got shorter keeps its place, and blanks fill the rest of it.
  ASSERT_TRUE(SetSubjects(folder, {{"cc", "3"}}));
  EXPECT_EQ(folder.ColdRows()["cc"]["SUBJECT"], "3");
  ASSERT_TRUE(SetSubjects(folder, {{"dd", "4"}}));
  // The removed row bb keeps its length: its ID becomes two dashes and its UID one. The 13 blanks
  // are what cc lost when its subject of 14 characters became one of a single character.
  EXPECT_EQ(folder.Read("_index.xml"),
            R"(<BASEELEMENT LASTUID="x00000004"><ELEMENT ID="aa" UID="1"><SUBJECT>1</SUBJECT></ELEMENT>)"
            R"(<ELEMENT ID="--" UID="-"><SUBJECT>2</SUBJECT></ELEMENT>)"
            R"(<ELEMENT ID="cc" UID="3"><SUBJECT>3</SUBJECT></ELEMENT>)" +
                std::string(13, ' ') + R"(<ELEMENT ID="dd" UID="4"><SUBJECT>4</SUBJECT></ELEMENT></BASEELEMENT>)");
  EXPECT_EQ(InodeOf(folder), inode);

  // This is the second removed row, which reaches the threshold of 2, so the next save may drop
  // both.
  ASSERT_TRUE(RemoveRows(folder, "aa"));
  EXPECT_THAT(folder.ColdRows(), ElementsAre(Key("cc"), Key("dd")));
  // Collecting removed rows changes nothing that a reader sees, so the index's stamp must be the
  // same after the empty save below.
  const auto stamp = GetIndexModifiedFileTime(folder.Path(), StoreKind::Mail);
  ASSERT_TRUE(SetSubjects(folder, {}));
  EXPECT_THAT(folder.Read("_index.xml"), Not(HasSubstr("--")));
  EXPECT_EQ(GetIndexModifiedFileTime(folder.Path(), StoreKind::Mail), stamp);
}

// Far more rows after it than a tail that is rewritten in place may hold.
TEST(StreamedForm, AChangeToAnOldRowOfALargeFileMovesNoOtherRow) {
  Sandbox sandbox(kStreamed);
  const IndexedFolder folder(sandbox);
  std::vector<std::pair<std::string, std::string>> rows;
  for (int row = 0; row < 3000; ++row) rows.emplace_back(Printf("m%04d", row), std::string(100, 's'));
  ASSERT_TRUE(SetSubjects(folder, rows));
  const std::string before = folder.Read("_index.xml");
  const uint64_t inode = InodeOf(folder);

  ASSERT_TRUE(SetSubjects(folder, {{"m0001", "shorter"}}));
  const std::string after = folder.Read("_index.xml");
  EXPECT_EQ(InodeOf(folder), inode);
  ASSERT_EQ(after.size(), before.size());
  const size_t row_end = before.find("<ELEMENT ID=\"m0002\"");
  // The rows after the changed one must match byte for byte. The equal file size shows that blanks
  // took up the difference.
  EXPECT_EQ(after.substr(row_end), before.substr(row_end));
  EXPECT_EQ(folder.ColdRows()["m0001"]["SUBJECT"], "shorter");
  // The writer still streams but the reader no longer does, so the other reader has to cope with
  // the padded row as well.
  sandbox.Configure(SerialiserSettings(true, false));
  EXPECT_EQ(folder.ColdRows()["m0001"]["SUBJECT"], "shorter");
  EXPECT_EQ(folder.ColdRows().size(), 3000u);
  sandbox.Configure(kStreamed);

  // One that grows moves those after it: the file is then written anew.
  ASSERT_TRUE(SetSubjects(folder, {{"m0001", std::string(200, 'l')}}));
  // The new subject of 200 characters cannot fit where 100 stood, so the save has to replace the
  // file.
  EXPECT_NE(InodeOf(folder), inode);
  const auto cold = folder.ColdRows();
  EXPECT_EQ(cold.size(), 3000u);
  EXPECT_EQ(cold.at("m0001").at("SUBJECT"), std::string(200, 'l'));
  EXPECT_EQ(cold.at("m2999").at("SUBJECT"), std::string(100, 's'));
}

// The places of the rows are kept in chunks of a thousand or so, which the removals here cross; the rows changed after
// them are written over their old places, which only a right count of the rows before them finds.
TEST(StreamedForm, RowsRemovedAcrossTheKeptPlacesLeaveEveryOtherRowInItsPlace) {
  const Sandbox sandbox(kStreamed);
  const IndexedFolder folder(sandbox);
  std::vector<std::pair<std::string, std::string>> rows;
  for (int row = 0; row < 3000; ++row) rows.emplace_back(Printf("m%04d", row), Printf("subject %04d", row));
  ASSERT_TRUE(SetSubjects(folder, rows));
  const uint64_t inode = InodeOf(folder);

  // Apart from the first row, the removed ones lie on either side of 1024 and 2048, so the number
  // of rows removed before a place differs from part to part.
  ASSERT_TRUE(RemoveRows(folder, "m0000,m1023,m1024,m2047,m2048"));
  ASSERT_TRUE(SetSubjects(folder, {{"m1025", "one"}, {"m2999", "two"}}));
  ASSERT_TRUE(RemoveRows(folder, "m1026"));
  // Six rows are now gone before m2049 but just one before m0001. The new subjects are shorter
  // than the old, so both rows can be written over their places.
  ASSERT_TRUE(SetSubjects(folder, {{"m2049", "three"}, {"m0001", "four"}}));
  // The file was never replaced, so a row written to a wrong place would still show in the
  // comparison of all rows below.
  EXPECT_EQ(InodeOf(folder), inode);

  std::map<std::string, std::string> expected(rows.begin(), rows.end());
  for (const std::string_view gone : {"m0000", "m1023", "m1024", "m2047", "m2048", "m1026"}) {
    expected.erase(std::string(gone));
  }
  expected["m1025"] = "one";
  expected["m2999"] = "two";
  expected["m2049"] = "three";
  expected["m0001"] = "four";
  std::map<std::string, std::string> cold;
  for (const auto& [id, properties] : folder.ColdRows()) cold[id] = properties.at("SUBJECT");
  EXPECT_EQ(cold, expected);
}

TEST(StreamedForm, AFileReplacedUnderTheSaveIsRewrittenWhole) {
  const Sandbox sandbox(kStreamed);
  const IndexedFolder folder(sandbox);
  ASSERT_TRUE(SetSubjects(folder, {{"aa", "1"}, {"bb", "2"}}));

  // Between the save's look at the file and its write, a writer that ignores the lock moves every row.
  const std::string foreign = Concat(R"(<BASEELEMENT LASTUID="x00000002"><ELEMENT ID="aa" UID="1"><SUBJECT>)",
                                     std::string(200, 'x'), R"(</SUBJECT></ELEMENT></BASEELEMENT>)");
  bool replaced = false;
  ASSERT_TRUE(Edit(folder, [&](STOREINDEXTYPE& index) {
    StoreIndex_CreateItem(index, "bb")->SetNodeText("SUBJECT", "3");
    // The hook is set inside the change, after the load, so that it acts during the save. The
    // exchange marks the swap as done before the drop, so that opening the file again does not
    // repeat it.
    SetFileFaultHook([&](FileOperation operation, std::string_view path) {
      if (operation == FileOperation::Open && path.ends_with("_index.xml") && !std::exchange(replaced, true)) {
        folder.Drop("_index.xml", foreign);
      }
      return FileError::None;
    });
  }));
  // The hook refers to locals of this test and would otherwise also run for the reads below.
  SetFileFaultHook({});
  ASSERT_TRUE(replaced);

  const auto rows = folder.ColdRows(Rescan::Never);
  // The save's own rows win: aa has its old subject and not the 200 letters of the foreign file,
  // because the save no longer relies on the places it knew.
  EXPECT_EQ(rows.at("aa").at("SUBJECT"), "1");
  EXPECT_EQ(rows.at("bb").at("SUBJECT"), "3");
  EXPECT_FALSE(folder.Has("_index.xml.bad"));
  EXPECT_THAT(Sandbox::DebugLogText(), HasSubstr("Index file size has changed from"));
}

TEST(StreamedForm, WritesTheKeysAndTimestampFiles) {
  const Sandbox sandbox(kStreamed + "\"Offset Index\" = 1\n[Services.IMAP]\n\"Timestamp file\" = 1");
  const IndexedFolder folder(sandbox);
  ASSERT_TRUE(Edit(folder, [](STOREINDEXTYPE& index) {
    // Windows file times start at 1601-01-01 in steps of 100 ns, so this time is 10,000,000 steps.
    StoreIndex_CreateItem(index, "a")->SetNodeText("RECEIVED", "1601-01-01T00:00:01");
  }));
  using namespace std::string_literals;
  // The s suffix makes the literals strings of their full length; as plain literals they would end
  // at the first NUL.
  EXPECT_EQ(folder.Read("_index.bin"), "\1"s + std::string(23, '\0') + "\x21\0\0\0\1\0\0\0\x80\x96\x98\0\0\0\0\0"s);
  folder.ColdRows();
  EXPECT_EQ(folder.Read("_index.dat"), "Index Timestamp file");
}

TEST(StreamedForm, RestoresItsBackupAndRebuildsAroundIt) {
  const Sandbox sandbox(kStreamed + "\"Backup Index\" = 1");
  const IndexedFolder folder(sandbox);
  folder.Deliver("Z.MAI", "\\FLAGGED");
  folder.Deliver("A.MAI");
  // A root element that is never closed counts as damage, so the load turns to the backup.
  folder.Drop("_index.xml", "<BASEELEMENT>");

  auto rows = folder.ColdRows();
  // The flag can only come from the backup, as the damaged file holds no rows. A.MAI was not in
  // that backup, so it is added from its message file.
  EXPECT_EQ(rows["Z.MAI"]["FLAGSTATUS"], "\\FLAGGED \\RECENT");
  EXPECT_EQ(rows["A.MAI"]["UID"], "3");  // the folder's counters know that 2 was given
  EXPECT_THAT(sandbox.Output(OutputChannel::EventLog), HasSubstr("Successfully loaded recovery index."));
}

TEST(StreamedForm, AFileCutShortKeepsTheRowsBeforeTheCut) {
  const Sandbox sandbox(kStreamed);
  const IndexedFolder folder(sandbox);
  folder.Deliver("A.MAI", "\\FLAGGED");
  folder.Deliver("B.MAI");
  folder.Deliver("C.MAI");
  const std::string text = folder.Read("_index.xml");
  // The cut falls 10 characters after the end of C.MAI's ID, so that row is begun but not closed,
  // while the two before it are whole.
  const std::string torn = text.substr(0, text.find(R"(ID="C.MAI")") + 20);
  folder.Drop("_index.xml", torn);

  // Rescan::Never does not keep the repair from looking at the directory: C.MAI has lost its row
  // and is still listed.
  auto rows = folder.ColdRows(Rescan::Never);
  EXPECT_THAT(rows, ElementsAre(Key("A.MAI"), Key("B.MAI"), Key("C.MAI")));
  EXPECT_THAT(rows["A.MAI"]["FLAGSTATUS"], HasSubstr("\\FLAGGED"));
  EXPECT_EQ(rows["A.MAI"]["UID"], "1");
  EXPECT_EQ(rows["B.MAI"]["UID"], "2");
  EXPECT_EQ(rows["C.MAI"]["UID"], "4");  // no UID is given twice
  EXPECT_EQ(folder.Read("_index.xml.bad"), torn);
}

TEST(StreamedForm, ARestoredBackupGivesNoUidAgain) {
  const Sandbox sandbox(kStreamed + "\"Backup Index\" = 1");
  const IndexedFolder folder(sandbox);
  folder.Deliver("A.MAI");
  folder.ColdRows();  // the backup is taken here, and not renewed for hours
  folder.Deliver("B.MAI");
  // With B.MAI gone, neither the files nor the backup, which holds A.MAI alone, show that UID 2
  // was given.
  ASSERT_TRUE(folder.Remove("B.MAI"));
  folder.Deliver("C.MAI");
  // Forty characters cover the root's start tag and just the beginning of the first row, so
  // nothing can be saved from the file itself.
  folder.Drop("_index.xml", folder.Read("_index.xml").substr(0, 40));

  auto rows = folder.ColdRows(Rescan::Never);
  EXPECT_THAT(rows, ElementsAre(Key("A.MAI"), Key("C.MAI")));
  EXPECT_EQ(rows["A.MAI"]["UID"], "1");
  // B.MAI had 2 and C.MAI had 3. Counting on from the backup's single row would give 2 again; the
  // folder's own count leads to 4.
  EXPECT_EQ(rows["C.MAI"]["UID"], "4");
  EXPECT_THAT(sandbox.Output(OutputChannel::EventLog), HasSubstr("Successfully loaded recovery index."));
}

TEST(StreamedForm, NamesWhatIsMalformed) {
  const Sandbox sandbox(kStreamed);
  const IndexedFolder folder(sandbox);
  const std::string root = R"(<BASEELEMENT LASTUID="x00000002">)";
  // Each text is malformed in one way, and the log must name that one. The UIDs in a streamed file
  // have to rise, which is why 1 after 2 is among them.
  for (const auto& [text, error] : std::vector<std::pair<std::string, std::string>>{
           {"junk", "Did not find root element start tag [4:junk]"},
           {root, "Did not find root element end tag"},
           {root + R"(<ELEMENT UID="1">)", "start tag without an ID"},
           {root + R"(<ELEMENT ID="a" UID="2"/><ELEMENT ID="b" UID="1"/>)", "This UID=1, Previous UID=2"},
           {root + R"(<ELEMENT ID="a"><A></B>)", "(/B) that does not match previous property start tag (A)"},
           {root + "<A>", "(A) outside an element"},
           {root + R"(</BASEELEMENT><ELEMENT ID="a">)", "element tag after already encountering a root element end"},
       }) {
    folder.Drop("_index.xml", text);
    // The folder holds no message files, so the rebuild that follows the damage finds nothing to
    // list.
    EXPECT_TRUE(folder.ColdRows().empty());
    EXPECT_THAT(sandbox.Output(OutputChannel::EventLog), HasSubstr(error));
  }
}

class IndexFile : public EachSerialiser {};

// Two times two values give four runs of each test, one for each pair of writer and reader.
INSTANTIATE_TEST_SUITE_P(Serialisers, IndexFile, testing::Combine(testing::Bool(), testing::Bool()));

TEST_P(IndexFile, ReadsWhatOtherServicesWrite) {
  // The three spellings, decimal and hexadecimal with or without the x, mean 42, so the row added
  // below gets UID 43.
  for (const std::string last_uid : {"42", "0000002a", "x0000002a"}) {
    folder_.Drop("_index.xml",
                 "<?xml version=\"1.0\"?>\r\n<BASEELEMENT LASTUID=\"" + last_uid + "\">\r\n" +
                     R"(<ELEMENT ID="b" UID="3"><CC/><SUBJECT>&#xd83d;&#xde00; &amp;lt;</SUBJECT></ELEMENT>)"
                     R"(<ELEMENT ID="-" UID="-"><SUBJECT>gone</SUBJECT></ELEMENT>)"
                     "\r\n<ELEMENT ID=\"a\" UID=\"5\"/></BASEELEMENT>\r\n");
    // The foreign file is loaded and saved again here, so the rows compared next have been through
    // the reader, the writer and the reader once more.
    ASSERT_TRUE(SetSubjects(folder_, {{"c", ""}}));
    // The two surrogate references join into one character, &amp;lt; is decoded just once, and the
    // empty CC and SUBJECT leave no property. The row with dashes for its ID is skipped.
    EXPECT_EQ(folder_.ColdRows(), (std::map<std::string, PropertyTexts>{
                                      {"a", {{"ID", "a"}, {"UID", "5"}}},
                                      {"b", {{"ID", "b"}, {"SUBJECT", "\U0001F600 &lt;"}, {"UID", "3"}}},
                                      {"c", {{"ID", "c"}, {"UID", "43"}}},
                                  }));
  }
}

// A value ends at its first NUL: an ID of dashes up to there marks a removed row when read, not only once saved.
TEST_P(IndexFile, AnIdIsReadAsItIsKept) {
  // The view is given its length so that the NUL reaches the file; the ID there is two dashes, a
  // NUL and a z.
  folder_.Drop("_index.xml", Concat(R"(<BASEELEMENT LASTUID="x00000002"><ELEMENT ID="a" UID="1"/><ELEMENT ID="--)",
                                    std::string_view("\0z", 2), R"(" UID="2"/></BASEELEMENT>)"));
  STOREINDEXTYPE loaded;
  ASSERT_TRUE(folder_.Snapshot(loaded));
  std::vector<std::string> ids;
  for (const IndexItem& item : loaded.SortedIndex.SelectAll()) ids.emplace_back(item.Id());
  EXPECT_THAT(ids, Not(testing::Contains("--")));
  // A walk of the rows, one item moving from row to row, meets those rows in that order, each with its own text.
  std::vector<std::string> walked;
  loaded.SortedIndex.ForEachItem([&](const IndexItem& item) {
    walked.emplace_back(item.Id());
    EXPECT_EQ(item.PropertyText("UID"),
              loaded.SortedIndex.SelectNodeByMessageID(item.Id())->GetPropertyAsString("UID"));
  });
  EXPECT_EQ(walked, ids);
  ASSERT_TRUE(StoreIndex_SaveAndClose(loaded, SaveIndex::Yes));
  // The same number of rows after a save and a fresh load shows that no row was dropped by the
  // save that the load had still let through.
  EXPECT_EQ(folder_.ColdRows().size(), ids.size());
}

TEST_P(IndexFile, GivesTheSameRowsCachedOrNot) {
  // The text mixes line ends, a control character, a byte that is not UTF-8, the end mark of a
  // CDATA section and something that looks like a character reference but must stay as it is. The
  // ID tries the escaping of attributes.
  ASSERT_TRUE(SetSubjects(folder_, {{"a&'b", "tab\t cr\r\n bell\a \xff \xc3\xa9 \U0001F600 ]]> &#65;"},
                                    {"blank", " "},
                                    {"long", std::string(100'000, '>')}}));
  STOREINDEXTYPE cached;
  ASSERT_TRUE(folder_.Snapshot(cached));
  auto rows = folder_.ColdRows();
  for (const IndexItem& item : cached.SortedIndex.SelectAll()) EXPECT_EQ(item.GetPropertiesAsMap(), rows[item.Id()]);
  // What becomes of the bell and the invalid byte is left open, so the text is checked before and
  // after them; the loop above still demands that cached and loaded rows agree on it.
  EXPECT_THAT(rows["a&'b"]["SUBJECT"], StartsWith("tab\t cr\r\n bell"));
  EXPECT_THAT(rows["a&'b"]["SUBJECT"], HasSubstr("\xc3\xa9 \U0001F600 ]]> &#65;"));
}

TEST_P(IndexFile, HostileHeadersForgeNoRow) {
  // If written unescaped, this text would close the property and its row and open another row.
  const std::string forgery = R"(</CATEGORIES></ELEMENT><ELEMENT ID="forged" UID="9"><CATEGORIES>)";
  folder_.Drop("A.MAI", ShortMessage("s", Concat("Keywords: ", forgery, "\r\nX-TQ-Class: ", forgery,
                                                 "\r\nX-TQTempFlags: ", forgery, "\r\n")));
  // The first load makes the row from the message and saves it; the second has to read it from the
  // file, where a forged row would appear.
  folder_.ColdRows();
  auto rows = folder_.ColdRows();
  EXPECT_THAT(rows, ElementsAre(Key("A.MAI")));
  EXPECT_EQ(rows["A.MAI"]["CATEGORIES"], forgery);
  EXPECT_FALSE(folder_.Has("_index.xml.bad"));
}

TEST_P(IndexFile, ADamagedFileIsSetAsideAndRebuilt) {
  folder_.Deliver("A.MAI");
  folder_.Deliver("B.MAI");
  const std::string torn = folder_.Read("_index.xml").substr(0, 200);
  folder_.Drop("_index.xml", torn);

  EXPECT_THAT(folder_.ColdRows(Rescan::Never), ElementsAre(Key("A.MAI"), Key("B.MAI")));
  EXPECT_EQ(folder_.Read("_index.xml.bad"), torn);
  EXPECT_THAT(folder_.Read("_index.xml"), HasSubstr("B.MAI"));
}

// Whole rows keep their UIDs and flags; the others get UIDs above any that the folder has given.
TEST_P(IndexFile, ARebuildGivesNoUidAgainWhateverIsLeftOfTheFile) {
  folder_.Deliver("A.MAI", "\\FLAGGED");
  folder_.Deliver("B.MAI");
  folder_.Deliver("C.MAI");
  const std::string text = folder_.Read("_index.xml");
  const std::string cut = text.substr(0, text.find(R"(ID="C.MAI")") + 20);
  // The four rounds use a file cut within C.MAI's row, an empty one, one of the same length filled
  // with a single byte, and no file at all.
  for (const std::optional<std::string>& damaged :
       {std::optional(cut), std::optional(std::string()), std::optional(std::string(text.size(), '\x9c')),
        std::optional<std::string>()}) {
    SCOPED_TRACE(damaged.value_or("deleted"));
    // The rows are read anew each round because the round before has given new UIDs. In the first
    // they are 1, 2 and 3, so C.MAI must then get more than 3.
    const auto before = folder_.ColdRows();
    const int64_t last = ToInt64(before.rbegin()->second.at("UID"));
    if (damaged) {
      folder_.Drop("_index.xml", *damaged);
    } else {
      ASSERT_TRUE(RemoveFile(folder_.Path("_index.xml")));
    }

    auto rows = folder_.ColdRows();
    ASSERT_THAT(rows, ElementsAre(Key("A.MAI"), Key("B.MAI"), Key("C.MAI")));
    // This holds in the first round alone, where A.MAI and B.MAI must come back with every
    // property as it was.
    const bool whole_rows_left = damaged == cut;
    for (auto& [id, row] : rows) {
      if (whole_rows_left && id != "C.MAI") {
        EXPECT_EQ(row, before.at(id));
      } else {
        EXPECT_GT(ToInt64(row["UID"]), last) << id;
      }
    }
  }
}

TEST_P(IndexFile, AnUnreadableFileIsNotTakenForDamaged) {
  folder_.Deliver("A.MAI", "\\FLAGGED");
  const auto rows = folder_.ColdRows();
  {
    const FakeClock clock;
    const FileFault fault(FileOperation::Open, "_index.xml", FileError::DeviceFault);
    // A rebuild here would lose the flag, which is kept in the index, so the load has to fail
    // instead. The lock must be released on the way out.
    EXPECT_ANY_THROW(folder_.ColdRows());
  }
  EXPECT_FALSE(folder_.Has("_index.blk"));
  EXPECT_EQ(folder_.ColdRows(), rows);
}

TEST_P(IndexFile, AFailedSaveSaysSoAndLeavesTheOldFile) {
  ASSERT_TRUE(SetSubjects(folder_, {{"a", "old"}, {"b", "old"}}));
  const std::string before = folder_.Read("_index.xml");

  STOREINDEXTYPE index;
  ASSERT_TRUE(folder_.Lock(index));
  StoreIndex_RemoveItem(index, "a");
  StoreIndex_CreateItem(index, "b")->SetNodeText("SUBJECT", "new and longer");
  {
    // The flush comes after the writing, so the save fails late, when the new text has already
    // been handed to the system.
    const FileFault fault(FileOperation::Flush, "_index.xml");
    EXPECT_FALSE(StoreIndex_SaveAndClose(index, SaveIndex::Yes));
  }
  EXPECT_EQ(folder_.Read("_index.xml"), before);
  // The change flag tells the next reader that the index may be behind, and the lock is gone
  // although the save failed.
  EXPECT_TRUE(folder_.Has("_CHANGE.DTY"));
  EXPECT_FALSE(folder_.Has("_index.blk"));

  // The index in memory still holds both changes after the failed save, so saving it again is
  // enough. The read without a rescan shows that the single row comes from that save.
  EXPECT_TRUE(StoreIndex_Save(index));
  auto rows = folder_.ColdRows(Rescan::Never);
  EXPECT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows["b"]["SUBJECT"], "new and longer");
}

}  // namespace
}  // namespace ombrelin
