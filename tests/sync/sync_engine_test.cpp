/*
 * Plays a device that syncs a folder over time. Items are changed through the store; an engine
 * then loads the folder beside the device's save set, sorts the differences into additions,
 * modifications, deletions and soft deletions, and records what the device now holds. Later steps
 * use a new engine, so what it knows has passed through the disk. The last tests check how the
 * save set itself survives damage, growth by supplements and an interrupted clean-up.
 */
#include "sync/sync_engine.h"

#include <gmock/gmock.h>

#include "foundation/dates.h"
#include "foundation/printf.h"
#include "foundation/strings.h"
#include "store/items/calendar/calendar_import.h"
#include "support/item_sandbox.h"

namespace ombrelin {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;

const DeviceIdentity kDevice{"po", "jo", "Phone1"};

// Reduces a list to pairs of server id and client id. The list's own order is kept, so
// `ElementsAre` checks that too.
std::vector<std::pair<std::string, std::string>> Entries(const FOLDERITEMLISTTYPE& list) {
  std::vector<std::pair<std::string, std::string>> entries;
  for (const auto& [id, item] : list.Items()) entries.emplace_back(id, item.ClientID);
  return entries;
}

class SyncEngineTest : public testing::Test {
 protected:
  // A failed `ASSERT` in this helper returns only from the helper, and the test body carries on.
  // With `complete` at 0 the property is not written at all.
  void Add(std::string_view folder_name, std::string_view id, int complete = 0) {
    const auto folder = sandbox_.Open(folder_name);
    ASSERT_TRUE(folder->CreateItem(id));
    ASSERT_TRUE(folder->SetProperty("PR_SUBJECT", std::string(id)));
    if (complete) {
      ASSERT_TRUE(folder->SetProperty("PR_BNP_Complete", complete));
    }
    ASSERT_TRUE(folder->CommitItem());
  }

  void Edit(std::string_view folder_name, std::string_view id, std::string_view name, const PropertyValue& value) {
    const auto folder = sandbox_.Open(folder_name);
    ASSERT_TRUE(folder->SelectItem(id));
    ASSERT_TRUE(folder->SetProperty(name, value));
    ASSERT_TRUE(folder->Save());
  }

  /// What a device is given of a folder the first time, recorded under client ids of its own.
  void SyncAll(std::string_view folder, StoreKind kind, const SyncFilter& filter = {}) {
    SYNC_Engine engine;
    // `NoSaveSet` is required, so this works once per folder in a test: a second call would find
    // the save set written by the first.
    ASSERT_EQ(engine.LoadFolder(kDevice, folder, {.Kind = kind}), SyncLoadResult::NoSaveSet);
    ASSERT_TRUE(engine.GetFolderListChanges(filter));
    for (auto [id, item] : engine.Additions.Items()) {
      // The loop variable is a copy, so the engine's own additions keep their ids. The prefix
      // makes client ids differ from server ids ("A.VCF" becomes "c-A.VCF"), which shows later
      // which of the two a list carries.
      item.ClientID = "c-" + id;
      engine.AddToCacheMap(std::move(item));
    }
    ASSERT_TRUE(engine.SaveCacheMap());
  }

  // The fixture is built anew for each test, so no save set carries over although `kDevice` is
  // shared.
  ItemSandbox sandbox_;
};

TEST_F(SyncEngineTest, GivesWhatChangedSinceTheSaveSetUnderTheDevicesOwnIds) {
  for (const auto id : {"A.VCF", "B.VCF", "C.VCF"}) Add("/Contacts", id);
  SyncAll("/Contacts", StoreKind::Contacts);

  // One change of each kind: B is edited, C deleted and D added. A stays untouched and must appear
  // in no list.
  Edit("/Contacts", "B.VCF", "PR_SUBJECT", std::string("B, renamed"));
  ASSERT_TRUE(sandbox_.Open("/Contacts")->DeleteItem("C.VCF"));
  Add("/Contacts", "D.VCF");

  // A new engine reads only what the disk holds, as after a restart.
  SYNC_Engine engine;
  ASSERT_EQ(engine.LoadFolder(kDevice, "/Contacts", {.Kind = StoreKind::Contacts}), SyncLoadResult::Loaded);
  ASSERT_TRUE(engine.GetFolderListChanges());
  // The device has not named D yet, so the server id stands in as its client id. B and C below
  // come back under the ids that `SyncAll` recorded.
  EXPECT_THAT(Entries(engine.Additions), ElementsAre(Pair("D.VCF", "D.VCF")));
  EXPECT_THAT(Entries(engine.Modifications), ElementsAre(Pair("B.VCF", "c-B.VCF")));
  EXPECT_THAT(Entries(engine.Deletions), ElementsAre(Pair("C.VCF", "c-C.VCF")));
  EXPECT_THAT(Entries(engine.SoftDeletions), IsEmpty());
  EXPECT_EQ(engine.GetTotalChangesCount(), 3u);

  // Once the device has them, nothing is left to send.
  for (const auto& list : {&engine.Additions, &engine.Modifications}) {
    for (const auto& [id, item] : list->Items()) engine.AddToCacheMap(item);
  }
  // Recording additions and modifications does not cover deletions. C has to be taken out of
  // `Saved`, or the next comparison would find it missing from the folder again.
  ASSERT_TRUE(engine.Saved.Remove("C.VCF"));
  ASSERT_TRUE(engine.SaveCacheMap());
  SYNC_Engine again;
  ASSERT_EQ(again.LoadFolder(kDevice, "/Contacts", {.Kind = StoreKind::Contacts}), SyncLoadResult::Loaded);
  ASSERT_TRUE(again.GetFolderListChanges());
  EXPECT_EQ(again.GetTotalChangesCount(), 0u);
}

TEST_F(SyncEngineTest, ItemsThatLeaveTheFilterAreSoftDeletionsThatAreNotCounted) {
  Add("/Tasks", "open.TSK");
  Add("/Tasks", "done.TSK");
  SyncAll("/Tasks", StoreKind::Tasks);
  Edit("/Tasks", "done.TSK", "PR_BNP_Complete", 1);

  SYNC_Engine engine;
  ASSERT_EQ(engine.LoadFolder(kDevice, "/Tasks", {.Kind = StoreKind::Tasks}), SyncLoadResult::Loaded);
  ASSERT_TRUE(engine.GetFolderListChanges({.ExcludeCompleteTasks = true}));
  // The task still exists and has only dropped out of the filter, so it is kept apart from real
  // deletions. The other task is unchanged and still passes, so it is in no list.
  EXPECT_THAT(Entries(engine.SoftDeletions), ElementsAre(Pair("done.TSK", "c-done.TSK")));
  EXPECT_THAT(Entries(engine.Deletions), IsEmpty());
  EXPECT_THAT(Entries(engine.Additions), IsEmpty());
  EXPECT_EQ(engine.GetTotalChangesCount(), 0u);
}

TEST_F(SyncEngineTest, AnOldSeriesStaysWithinTheFilterWhateverItsRecurrenceFlagHolds) {
  // 946684800 seconds are 10957 days after 1 January 1970, which is 1 January 2000, far outside
  // the two-week filter below.
  const FileTime long_ago = UnixTimeToFileTime(946684800);
  // The flag is the only property that differs between the three. Both 1 and -1 have to count as
  // recurring, so a check for exactly 1 would lose "old.EML".
  const std::pair<std::string_view, int32_t> appointments[] = {{"single.EML", 0}, {"series.EML", 1}, {"old.EML", -1}};
  for (const auto& [id, recurring] : appointments) {
    const auto folder = sandbox_.Open("/Calendar", StoreKind::Calendar);
    ASSERT_TRUE(folder->CreateItem(id));
    ASSERT_TRUE(folder->SetProperty("PR_START_DATE", long_ago));
    ASSERT_TRUE(folder->SetProperty("PR_BNP_IsRecurring", recurring));
    ASSERT_TRUE(folder->SetProperty("PR_BNP_NoEndDate", 1));
    ASSERT_TRUE(folder->CommitItem());
  }

  SYNC_Engine engine;
  ASSERT_EQ(engine.LoadFolder(kDevice, "/Calendar", {.Kind = StoreKind::Calendar}), SyncLoadResult::NoSaveSet);
  // The span is in seconds: 14 * 24 * 3600 = 1209600. The single appointment falls outside it,
  // while the two series without an end date stay.
  ASSERT_TRUE(engine.GetFolderListChanges({.TimeSpan = 14 * 24 * 3600}));
  EXPECT_THAT(Entries(engine.Additions), ElementsAre(Pair("old.EML", "old.EML"), Pair("series.EML", "series.EML")));
}

// A weekly series that moves one Monday and then a second one.
constexpr std::string_view kSeriesHead =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:weekly\r\nDTSTART:20300318T080000Z\r\n"
    "DTEND:20300318T090000Z\r\nSUMMARY:Stand-up\r\nRRULE:FREQ=WEEKLY;COUNT=6\r\nEND:VEVENT\r\n";
// The fourth of the six Mondays, moved by two hours. RECURRENCE-ID names the start it would have
// had: the series begins at 08:00 UTC, but Berlin changes to summer time on 31 March 2030, so the
// same local hour is 07:00 UTC by 8 April.
constexpr std::string_view kMovedMonday =
    "BEGIN:VEVENT\r\nUID:weekly\r\nRECURRENCE-ID:20300408T070000Z\r\nDTSTART:20300408T090000Z\r\n"
    "DTEND:20300408T100000Z\r\nSUMMARY:Later\r\nEND:VEVENT\r\n";
// The fifth Monday. Its RECURRENCE-ID carries a VALUE parameter, and the entry id expected below
// still uses the bare date and time.
constexpr std::string_view kSecondMovedMonday =
    "BEGIN:VEVENT\r\nUID:weekly\r\nRECURRENCE-ID;VALUE=DATE-TIME:20300415T070000Z\r\nDTSTART:20300415T090000Z\r\n"
    "DTEND:20300415T100000Z\r\nSUMMARY:Later too\r\nEND:VEVENT\r\n";

TEST_F(SyncEngineTest, AMovedInstanceIsAnEntryOfItsOwnForADeviceThatKeepsThemApart) {
  std::string id;
  // `id` is captured by reference and takes the id that the import returns, so later calls pass it
  // back and address the same calendar item.
  const auto store = [&](std::string_view text) {
    const auto folder = sandbox_.Open("/Calendar", StoreKind::Calendar);
    const ImportResult stored = CreateEventsFromVCALENDAR(*folder, text, {.ItemID = id});
    ASSERT_NE(stored.Outcome, ImportOutcome::Failed);
    id = stored.ItemID;
  };
  const auto apart = [] { return SyncFolderLoad{.Kind = StoreKind::Calendar, .Moved = MovedInstances::Apart}; };
  store(Concat(kSeriesHead, kMovedMonday, "END:VCALENDAR\r\n"));
  // The entry id is made from the series id and the start before the move, not from the new start
  // at 09:00 UTC.
  const std::string first = MovedInstanceEntryId(id, "20300408T070000Z");

  SYNC_Engine engine;
  ASSERT_EQ(engine.LoadFolder(kDevice, "/Calendar", apart()), SyncLoadResult::NoSaveSet);
  ASSERT_TRUE(engine.GetFolderListChanges());
  EXPECT_THAT(Entries(engine.Additions), ElementsAre(Pair(id, id), Pair(first, first)));
  for (auto [entry_id, item] : engine.Additions.Items()) engine.AddToCacheMap(item);
  ASSERT_TRUE(engine.SaveCacheMap());

  // Other doors list the series alone, and the stored list of the device loads as it was written.
  SYNC_Engine together;
  ASSERT_EQ(together.LoadFolder(kDevice, "/Calendar", {.Kind = StoreKind::Calendar}), SyncLoadResult::Loaded);
  // `Master` lists the folder as this load sees it, while `Saved` is what the device was given.
  // The moved instance is therefore missing from the first and still present in the second.
  EXPECT_THAT(Entries(together.Master), ElementsAre(Pair(id, id)));
  EXPECT_THAT(Entries(together.Saved), ElementsAre(Pair(id, id), Pair(first, first)));

  // A second instance moved later is an addition, and a change of the series changes all of its entries.
  store(Concat(kSeriesHead, kMovedMonday, kSecondMovedMonday, "END:VCALENDAR\r\n"));
  const std::string second = MovedInstanceEntryId(id, "20300415T070000Z");
  SYNC_Engine later;
  ASSERT_EQ(later.LoadFolder(kDevice, "/Calendar", apart()), SyncLoadResult::Loaded);
  ASSERT_TRUE(later.GetFolderListChanges());
  // `together` saved nothing, so this compares with the list that the first engine wrote, which
  // holds the series and the first moved instance.
  EXPECT_THAT(Entries(later.Additions), ElementsAre(Pair(second, second)));
  EXPECT_THAT(Entries(later.Modifications), ElementsAre(Pair(id, id), Pair(first, first)));

  // One that is no longer moved is a deletion.
  store(Concat(kSeriesHead, "END:VCALENDAR\r\n"));
  SYNC_Engine dropped;
  ASSERT_EQ(dropped.LoadFolder(kDevice, "/Calendar", apart()), SyncLoadResult::Loaded);
  ASSERT_TRUE(dropped.GetFolderListChanges());
  // `later` was not saved either, so the device never received the second instance. Only the first
  // one is there to be deleted.
  EXPECT_THAT(Entries(dropped.Deletions), ElementsAre(Pair(first, first)));
  EXPECT_THAT(Entries(dropped.Additions), IsEmpty());
}

TEST_F(SyncEngineTest, AFolderThatCannotBeListedDeletesNothing) {
  Add("/Contacts", "A.VCF");
  SyncAll("/Contacts", StoreKind::Contacts);
  const std::string moved_away = sandbox_.ItemPath("Elsewhere");
  // With the directory gone, every saved item looks missing. Taking that for an empty folder would
  // tell the device to delete all its contacts.
  ASSERT_TRUE(MoveFile(sandbox_.ItemPath("Contacts"), moved_away));

  SYNC_Engine engine;
  EXPECT_EQ(engine.LoadFolder(kDevice, "/Contacts", {.Kind = StoreKind::Contacts}), SyncLoadResult::Failed);
  EXPECT_FALSE(engine.GetFolderListChanges());
  EXPECT_EQ(engine.GetTotalChangesCount(), 0u);
  // The save set is loaded even though the folder could not be, and it keeps its entry.
  EXPECT_THAT(Entries(engine.Saved), ElementsAre(Pair("A.VCF", "c-A.VCF")));
}

TEST_F(SyncEngineTest, ADamagedSaveSetIsReportedAndLeftAsItWas) {
  Add("/Contacts", "A.VCF");
  SyncAll("/Contacts", StoreKind::Contacts);
  const auto path = GetSaveSetDirectoryAndFilePath({}, kDevice, "/Contacts");
  ASSERT_TRUE(path);
  sandbox_.Write(*path, "<not a save set");

  SYNC_Engine engine;
  // Damage must not pass for `NoSaveSet`, which is the result of a first sync.
  EXPECT_EQ(engine.LoadFolder(kDevice, "/Contacts", {.Kind = StoreKind::Contacts}), SyncLoadResult::DamagedSaveSet);
  EXPECT_EQ(sandbox_.Read(*path), "<not a save set");
}

TEST_F(SyncEngineTest, ChangedEntriesGoIntoSupplementsReadOverTheWholeListUntilItIsWrittenAgain) {
  for (const auto id : {"A.VCF", "B.VCF", "C.VCF"}) Add("/Contacts", id);
  SyncAll("/Contacts", StoreKind::Contacts);
  const auto path = GetSaveSetDirectoryAndFilePath({}, kDevice, "/Contacts");
  ASSERT_TRUE(path);
  // The bytes of the whole list, kept to show that supplements leave this file alone.
  const std::string whole = sandbox_.Read(*path);
  const auto load = [] {
    SYNC_Engine engine;
    // `EXPECT` rather than `ASSERT`, because `ASSERT` can only be used in a function that returns
    // void.
    EXPECT_EQ(engine.LoadFolder(kDevice, "/Contacts", {.Kind = StoreKind::Contacts}), SyncLoadResult::Loaded);
    return engine;
  };
  const auto save = [](SYNC_Engine& engine, std::string_view key, std::vector<FOLDERSYNCITEMTYPE> entries) {
    FOLDERITEMLISTTYPE changes;
    for (FOLDERSYNCITEMTYPE& entry : entries) {
      // The entry goes into the engine's list first and is moved into `changes` only afterwards,
      // since the move may leave it empty.
      engine.AddToCacheMap(entry);
      changes.Put(std::move(entry));
    }
    engine.Saved.SyncKey = key;
    ASSERT_TRUE(engine.SaveCacheMapSupplement(changes));
  };

  // A change and an addition, then another change of the same entry: one supplement, merged, with the last key.
  SYNC_Engine engine = load();
  save(engine, "k1", {{.ID = "B.VCF", .ClientID = "c-B.VCF", .ModifiedDate = 7}, {.ID = "D.VCF", .ClientID = "d"}});
  save(engine, "k2", {{.ID = "B.VCF", .ClientID = "c-B.VCF", .ModifiedDate = 8}});
  EXPECT_EQ(sandbox_.Read(*path), whole);
  EXPECT_FALSE(GetFileInfo(GetSupplementPath(*path, 2)));
  // Only the latest key counts: "k2" replaced "k1" when the two supplements were merged.
  EXPECT_TRUE(FOLDERITEMLISTTYPE::SaveSetHoldsKey(*path, "k2"));
  EXPECT_FALSE(FOLDERITEMLISTTYPE::SaveSetHoldsKey(*path, "k1"));
  SYNC_Engine again = load();
  EXPECT_EQ(Entries(again.Saved), Entries(engine.Saved));
  // B was recorded with 7 and then with 8, and the later value wins when the supplement is read
  // over the list.
  EXPECT_EQ(again.Saved.GetEntryByServerItemId("B.VCF")->ModifiedDate, 8u);
  EXPECT_EQ(again.Saved.SyncKey, "k2");

  // Once the supplements would outgrow what the whole list held, the list is written whole and they go.
  std::vector<FOLDERSYNCITEMTYPE> many;
  for (int n = 0; n < 300; ++n) many.push_back({.ID = Printf("N%03d.VCF", n), .ClientID = Printf("n%d", n)});
  save(again, "k3", many);
  // The 300 entries were written into the whole list, so no supplement is left. The small change
  // that follows starts again at number 1.
  EXPECT_FALSE(GetFileInfo(GetSupplementPath(*path, 1)));
  save(again, "k4", {{.ID = "E.VCF", .ClientID = "e"}});
  EXPECT_TRUE(GetFileInfo(GetSupplementPath(*path, 1)));
  SYNC_Engine last = load();
  EXPECT_EQ(Entries(last.Saved), Entries(again.Saved));
  // The three first contacts, D, the 300 added in bulk and E: 305 entries.
  EXPECT_EQ(last.Saved.GetListSize(), 3u + 1 + 300 + 1);
  EXPECT_EQ(last.Saved.SyncKey, "k4");
}

// A process that dies between writing the whole list and deleting the supplements leaves them behind: read over the
// new list, they would bring back entries that it no longer holds, and the device would never hear of those items.
TEST_F(SyncEngineTest, SupplementsLeftBehindByAWholeWriteAreNotRead) {
  for (const auto id : {"A.VCF", "B.VCF"}) Add("/Contacts", id);
  SyncAll("/Contacts", StoreKind::Contacts);
  const auto path = GetSaveSetDirectoryAndFilePath({}, kDevice, "/Contacts");
  ASSERT_TRUE(path);
  const auto load = [] {
    SYNC_Engine engine;
    EXPECT_EQ(engine.LoadFolder(kDevice, "/Contacts", {.Kind = StoreKind::Contacts}), SyncLoadResult::Loaded);
    return engine;
  };
  const auto supplement = [](SYNC_Engine& engine, std::string_view key, FOLDERSYNCITEMTYPE entry) {
    FOLDERITEMLISTTYPE changes;
    engine.AddToCacheMap(entry);
    changes.Put(std::move(entry));
    engine.Saved.SyncKey = key;
    ASSERT_TRUE(engine.SaveCacheMapSupplement(changes));
  };

  SYNC_Engine engine = load();
  supplement(engine, "k1", {.ID = "C.VCF", .ClientID = "c"});
  ASSERT_TRUE(GetFileInfo(GetSupplementPath(*path, 1)));
  // The device is told that C went: the list is written whole, and its supplement stays.
  engine.Saved.Remove("C.VCF");
  engine.Saved.SyncKey = "k2";
  {
    // The fault hits only the removal of the supplement, so the new list itself reaches the disk.
    // It ends with this block, before the files are used again.
    const FileFault stays(FileOperation::Remove, "_index.xml.1");
    // False reports the failed removal although the list was written, as the load below shows.
    EXPECT_FALSE(engine.SaveCacheMap());
  }
  ASSERT_TRUE(GetFileInfo(GetSupplementPath(*path, 1)));
  SYNC_Engine after = load();
  EXPECT_EQ(Entries(after.Saved), Entries(engine.Saved));
  EXPECT_EQ(after.Saved.SyncKey, "k2");
  // "k1" now stands only in the supplement left behind, so the key check has to ignore that file
  // just as loading does.
  EXPECT_FALSE(FOLDERITEMLISTTYPE::SaveSetHoldsKey(*path, "k1"));
  EXPECT_TRUE(FOLDERITEMLISTTYPE::SaveSetHoldsKey(*path, "k2"));

  // The next supplement takes the place of the one left behind.
  supplement(after, "k3", {.ID = "D.VCF", .ClientID = "d"});
  // C stays away, which shows that the old supplement was replaced and not merged with the new
  // entry.
  EXPECT_THAT(Entries(load().Saved),
              ElementsAre(Pair("A.VCF", "c-A.VCF"), Pair("B.VCF", "c-B.VCF"), Pair("D.VCF", "d")));
  EXPECT_TRUE(FOLDERITEMLISTTYPE::SaveSetHoldsKey(*path, "k3"));
}

}  // namespace
}  // namespace ombrelin
