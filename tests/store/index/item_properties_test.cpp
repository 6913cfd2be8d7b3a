/*
 * Checks how item properties convert between types, and where they are read from and written to
 * for mail, notes, the file area, contacts and contact groups. The fixture holds one index and one
 * item over a sandboxed folder. A test opens a snapshot into the index first, then fills the item
 * by setting a property under an ID or by fetching it. Expectations compare that item with the
 * index file and with the item's own file.
 */
#include "store/index/item_properties.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/dates.h"
#include "foundation/files.h"
#include "store/folders/flag_files.h"
#include "store/index/direct_operations.h"
#include "store/index/index_rows.h"
#include "store/index/item_kind.h"
#include "store/index/message_file.h"
#include "support/indexed_folder.h"

namespace ombrelin {
namespace {

using testing::HasSubstr;
using testing::Not;
using enum PropertyType;

// An empty optional in Converted means that the pair of types has no conversion, which is not the
// same as converting to zero or to an empty text.
TEST(PropertyTypes, Convert) {
  struct Case {
    PropertyType From, To;
    PropertyValue Value;
    std::optional<PropertyValue> Converted;
    std::string_view Name{};
  };
  // The rows below pin two text forms of this value: an empty DateText under PR_BIRTHDAY, and
  // 2147483647 as UnixTimeText.
  const FileTime no_date = UnixTimeToFileTime(kNoDateUnixTime);
  // Numbers are read from the front of a text, so "12 monkeys" gives 12. Doubles are written with
  // two decimals, padded to ten characters: 0.5 becomes six spaces and "0.50". The byte E9 in
  // LongText and the bytes C3 A9 in Utf8Text both have to arrive as the one character U+00E9.
  for (const Case& c : std::vector<Case>{
           {Text, Integer, "12 monkeys", 12},
           {Text, Double, "     12.50", 12.5},
           {Text, Boolean, "yes", 0},
           {LongText, Boolean, "true", 1},
           {Text, Sensitivity, "private", 0},
           {Text, Sensitivity, "CONFIDENTIAL", 3},
           {Text, LongText, "x", std::nullopt},
           {LongText, WideText, "\xe9", u"\u00e9"},
           {Utf8Text, WideText, "\xc3\xa9", u"\u00e9"},
           {Time, DateText, kUnixEpoch, "1970-01-01T00:00:00"},
           {Time, DateText, no_date, "", "PR_BIRTHDAY"},
           {DateText, Time, "", no_date, "PR_BIRTHDAY"},
           {UnixTimeText, Time, "0", kUnixEpoch},
           {Time, UnixTimeText, no_date, "2147483647"},
           {CalendarTime, Time, "19700101T000000Z", kUnixEpoch},
           {Integer, LongText, -7, "-7"},
           {Integer, Double, 1, std::nullopt},
           {Double, Text, 0.5, "      0.50"},
           {Boolean, Text, 5, "1"},
           {Verbatim, Text, "x", std::nullopt},
       }) {
    EXPECT_EQ(TQProp_Convert(c.From, c.To, c.Value, c.Name), c.Converted)
        << static_cast<int>(c.From) << " to " << static_cast<int>(c.To);
  }
}

class ItemProperties : public testing::Test {
 protected:
  // Reads from the shared item, so a test has to fill that item before it calls this.
  std::optional<PropertyValue> Get(std::string_view name) const { return StoreIndex_GetItemPropertyItem(item_, name); }

  // Declared before the folder, which is built on it and has to be destroyed first.
  Sandbox sandbox_;
  IndexedFolder folder_{sandbox_};
  STOREINDEXTYPE index_;
  IndexItem item_;
};

TEST_F(ItemProperties, OfMailLiveInItsRow) {
  folder_.Deliver("A.MAI");
  ASSERT_TRUE(folder_.Snapshot(index_));
  // A refused property must not leave an empty row behind for an ID that the index did not hold.
  EXPECT_FALSE(StoreIndex_SetItemProperty(index_, item_, "B.MAI", "PR_UNKNOWN", "x"));
  EXPECT_FALSE(index_.SortedIndex.HasMessageID("B.MAI"));
  // The name is given in lower case here and read back in upper case below, so property names must
  // match regardless of case.
  EXPECT_TRUE(StoreIndex_SetItemProperty(index_, item_, "A.MAI", "pr_sensitivity", 2));
  // The empty ID goes on with the item that the call above loaded. Setting an empty text makes the
  // property read back as absent, not as "".
  EXPECT_TRUE(StoreIndex_SetItemProperty(index_, item_, "", "PR_SUBJECT", ""));
  EXPECT_TRUE(StoreIndex_SaveChanges(index_));

  EXPECT_EQ(Get("PR_SENSITIVITY"), PropertyValue(2));
  EXPECT_EQ(Get("PR_SUBJECT"), std::nullopt);
  EXPECT_EQ(Get(TQ_ITEM_ID), PropertyValue("A.MAI"));
  EXPECT_EQ(Get(TQ_ITEM_CLASS), PropertyValue(0));
  EXPECT_EQ(Get("TQ_FOLDER"), PropertyValue("Inbox"));
  EXPECT_THAT(folder_.Read("_index.xml"), HasSubstr("<SENSITIVITY>2<"));
  EXPECT_THAT(folder_.Read("_index.xml"), Not(HasSubstr("TQ_STATUS")));
}

// The subject and body are set on an ID that has no file yet, and it is the save that has to
// create the file.
TEST_F(ItemProperties, OfANewNoteGoToItsFile) {
  ASSERT_TRUE(folder_.Snapshot(index_, {.Kind = StoreKind::Notes}));
  EXPECT_TRUE(StoreIndex_SetItemProperty(index_, item_, "N.MAI", "PR_SUBJECT", "Shopping"));
  EXPECT_TRUE(StoreIndex_SetItemProperty(index_, item_, "N.MAI", "PR_BODY", "Milk"));
  {
    // The fault lasts for this block only. The failed commit must keep the pending changes in the
    // item, because the save after the block is expected to write them.
    const FileFault fault(FileOperation::Write, "N.MAI");
    EXPECT_FALSE(StoreIndex_CommitItem(item_));
  }
  EXPECT_TRUE(StoreIndex_SaveChanges(index_));

  EXPECT_THAT(GetProprertyFromStore(folder_.Path("N.MAI"), "PR_BODY").value_or(""), HasSubstr("Milk"));
  // The body belongs in the file alone. The row must also equal what a fresh scan makes of that
  // file, or a rescan would change the item.
  EXPECT_FALSE(item_.HasProperty("BODY"));
  EXPECT_EQ(folder_.ColdRows(Rescan::Always)["N.MAI"], item_.GetPropertiesAsMap());
}

TEST_F(ItemProperties, OfTheFileAreaComeFromRowAndFile) {
  // Written before the snapshot is taken, so that opening the folder finds the file and gives it a
  // row.
  const std::string path = sandbox_.Write("Postoffices/po/FILEROOT/jo/F.MAI", ShortMessage("notes.txt"));
  ASSERT_TRUE(StoreIndex_GetSnapshot(index_, "po", "jo", "$FILEROOT"));
  item_ = StoreIndex_GetItemByMessageID(index_, "F.MAI").value();

  EXPECT_EQ(Get("PR_SUBJECT"), PropertyValue("notes.txt"));
  EXPECT_EQ(Get("PR_FILE_TYPE"), PropertyValue(0));
  // The creation date has to match that of the file on disk, while the body below is read out of
  // the message in it.
  EXPECT_EQ(Get("PR_CREATED_DATE"), PropertyValue(GetFileInfo(path)->Created));
  EXPECT_THAT(PropertyAsText(Get("PR_BODY").value()), HasSubstr("Hello."));
  EXPECT_FALSE(StoreIndex_DeleteItem(index_, "F.MAI"));
}

// Items whose file holds nothing but their name.
class NamedKind final : public ItemKind {
 public:
  bool Scan(SORTEDSTOREINDEXTYPE& index) const override {
    // A folder that cannot be listed counts as empty, and the scan still succeeds. The pattern
    // depends on the kind in the index's location, which lets one class serve contacts and groups
    // in the same folder.
    for (const auto& id : ListNames(index.Location().FolderPath, ItemFilePattern(index.Location().Kind)).value_or({})) {
      IndexItem item = index.NewItem(id);
      if (LoadItem(item)) index.AppendItem(item);
    }
    return true;
  }
  bool LoadItem(IndexItem& item) const override {
    return item.SetNodeText("NAME", FileManagement::readFile(*StoreIndex_GetItemFilePath(item)));
  }
  // With properties and saving refused, NAME in the row is all that the test below can read of
  // such an item.
  std::optional<PropertyValue> GetProperty(const IndexItem&, std::string_view) const override { return std::nullopt; }
  bool SetProperty(IndexItem&, std::string_view, const PropertyValue&) const override { return false; }
  bool SaveItem(IndexItem&) const override { return false; }
};

TEST_F(ItemProperties, GroupsShareAFolderWithContactsButNotTheirIndex) {
  // Static, because the registrations are not undone here and so must not refer to an object that
  // ends with the test.
  static const NamedKind kind;
  RegisterItemKind(StoreKind::Contacts, kind);
  RegisterItemKind(StoreKind::ContactGroups, kind);
  const IndexedFolder contacts(sandbox_, "Contacts");
  // Builds the contacts index before the group's file exists, so the group can only enter through
  // the insert below.
  contacts.ColdRows();
  contacts.Drop("G.GRP", "Friends");
  ASSERT_TRUE(Direct_StoreIndex_InsertItemEx("po", "jo", "Contacts", "G.GRP", "$TQGROUP"));

  contacts.Drop("C.VCF", "Ann");
  // Marks the folder as changed, so that the new contact is picked up by a later open.
  SetDirtyPathNotification(contacts.Path());
  // A damaged index file must not stop the folder from opening: it is set aside under a .bad name
  // with its content kept.
  contacts.Drop("_groups.xml", "damaged");
  ASSERT_TRUE(contacts.Snapshot(index_, {.Kind = StoreKind::ContactGroups}));
  EXPECT_EQ(contacts.Read("_groups.xml.bad"), "damaged");

  // The joint view lists contacts before groups. It cannot be saved as an index of its own, and
  // the group must not have reached the contacts' index file either.
  ASSERT_TRUE(contacts.Snapshot(index_, {.Kind = StoreKind::ContactsWithGroups}));
  EXPECT_EQ(index_.SortedIndex.SelectAll().at(0).GetPropertyAsString("NAME"), "Ann");
  EXPECT_EQ(index_.SortedIndex.SelectAll().at(1).GetPropertyAsString("NAME"), "Friends");
  EXPECT_FALSE(StoreIndex_Save(index_));
  EXPECT_THAT(contacts.Read("_index.xml"), Not(HasSubstr("G.GRP")));
}

}  // namespace
}  // namespace ombrelin
