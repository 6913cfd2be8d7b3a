/*
 * Checks two sets of conversions with tables of cases: from the database names clients use to
 * store slots, message classes and folders, and from sync anchors to comparable numbers and back
 * into the form a client expects.
 */
#include "protocols/syncml/stores/data_stores.h"

#include <gtest/gtest.h>

#include "protocols/syncml/stores/anchors.h"

namespace ombrelin {
namespace {

TEST(SyncMLStoreNames, ClassifyAClientsNamesByTheirParts) {
  struct Case {
    std::string_view Name;
    SyncStoreIndex Index;
    SyncMessageClass Class;
    std::string_view Folder;
  };
  const Case cases[] = {
      {"./Contacts", SyncStoreIndex::Contacts, SyncMessageClass::Contacts, "/Contacts"},
      {"./Cal", SyncStoreIndex::Calendar, SyncMessageClass::Calendar, "/Calendar"},
      {"event", SyncStoreIndex::Calendar, SyncMessageClass::Calendar, "/Calendar"},
      {"Tasks", SyncStoreIndex::Tasks, SyncMessageClass::Tasks, "/Tasks"},
      {"memo", SyncStoreIndex::Notes, SyncMessageClass::Notes, "/Notes"},
      {"bookmarks", SyncStoreIndex::None, SyncMessageClass::None, ""},
      // Both tests hold, in two orders: the slot is contacts, the folder a calendar.
      {"cardcal", SyncStoreIndex::Contacts, SyncMessageClass::Calendar, "/Calendar"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(SyncMLServer_GetDataStoreIndex(c.Name), c.Index);
    EXPECT_EQ(SyncMLServer_GetMessageClass(c.Name), c.Class);
    EXPECT_EQ(SyncMLServer_GetStoreFolderName(c.Name), c.Folder);
  }
  EXPECT_TRUE(IsConfigurationDataStore("./configuation"));
  // Having a slot is not the same as being supported: names for notes are classified above, yet
  // this one is refused.
  EXPECT_FALSE(IsSupportedDataStore("./notes"));
  EXPECT_EQ(SyncMLServer_GetDataStoreIndex(SyncMessageClass::SifTask), SyncStoreIndex::Tasks);
  EXPECT_EQ(SyncMLServer_GetStoreFolderName(SyncMessageClass::SifEvent), "/Calendar");
  EXPECT_EQ(SyncMLServer_GetDefaultContentType(SyncStoreIndex::Contacts), "text/x-vcard");
  EXPECT_EQ(SyncMLServer_GetDefaultContentTypeVersion(SyncStoreIndex::Calendar), "1.0");
}

TEST(SyncMLAnchors, CompareAsTimesOrCountsAndGoBackInTheClientsForm) {
  // A UTC timestamp becomes seconds since 1970: 20454 days × 86400 = 1767225600.
  EXPECT_EQ(GetSyncAnchorValue("20260101T000000Z"), 1767225600);
  EXPECT_EQ(GetSyncAnchorValue("17"), 17);
  // Text that is neither a time nor a number counts as 0, not as an error.
  EXPECT_EQ(GetSyncAnchorValue("neither"), 0);

  struct Case {
    std::string_view Stored;
    bool TextAnchors;
    std::string_view Sent;
  };
  // The flag alone decides the form sent, whichever form was stored. An empty anchor stays empty
  // and does not turn into the time of second 0.
  const Case cases[] = {
      {"20260101T000000Z", true, "20260101T000000Z"},
      {"20260101T000000Z", false, "1767225600"},
      {"1767225600", true, "20260101T000000Z"},
      {"1767225600", false, "1767225600"},
      {"", true, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ConvertAnchorForClient(c.Stored, c.TextAnchors), c.Sent) << c.Stored;
}

}  // namespace
}  // namespace ombrelin
