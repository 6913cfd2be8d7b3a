/*
 * Drives the ActiveSync device state through sync requests in a sandboxed file system and checks
 * both the values in memory and the XML documents they leave on disk. In most tests Answer plays a
 * whole exchange for one collection, Restart empties the shared cache manager, and the next Sync
 * or Device call has to rebuild the state from its documents. Writing to those documents directly
 * stands in for another process or for damage. Device and Inbox look their object up on each call,
 * so an expression after Restart sees the rebuilt state and not the old one.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/errors.h"
#include "foundation/files.h"
#include "foundation/strings.h"
#include "protocols/activesync/body_writer.h"
#include "protocols/activesync/device/device_cache_manager.h"
#include "protocols/activesync/device/remote_wipe.h"
#include "support/sandbox.h"

namespace ombrelin {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

// The device's own state and the state of each collection live in separate documents, so a test
// has to read the one that its change belongs to.
constexpr std::string_view kDeviceDocument = "Config/ActiveSync/po/jo/Phone/State.xml";
constexpr std::string_view kInboxDocument = "Config/ActiveSync/po/jo/Phone/Inbox/State.xml";
// The Preview of 300 is out of range on purpose: it reads back as 255, while the TruncationSize of
// 500 is kept as it is. FilterType 3 reads back as 604800 seconds, which is 7 x 86400.
constexpr std::string_view kWeekOfHtml =
    "<Options><FilterType>3</FilterType><BodyPreference><Type>2</Type><TruncationSize>500</TruncationSize>"
    "<Preview>300</Preview></BodyPreference></Options>";

// Takes every id at its word, so that the state has to look after itself.
class TrustingResolver : public CollectionResolver {
 public:
  // No id is ever refused here, so even "..\\.." reaches the code that turns a folder into a path.
  std::optional<std::string> FolderOfCollection(std::string_view id) const override { return std::string(id); }
};

// Both id and key are pasted in without escaping, so they must already be valid XML text. Further
// elements such as Options go into rest, inside the same Collection.
std::string Collection(std::string_view id, std::string_view key, std::string_view rest = {}) {
  return Concat("<Collections><Collection><SyncKey>", key, "</SyncKey><CollectionId>", id, "</CollectionId>", rest,
                "</Collection></Collections>");
}

class DeviceState : public testing::Test {
 protected:
  // The cache manager outlives a single test. The constructor body runs after the members are
  // built, so the cache is emptied with the sandbox and the fake clock already in place.
  DeviceState() { Restart(); }

  // The default identity matches the directories in kDeviceDocument and kInboxDocument; change
  // them together.
  static std::shared_ptr<DeviceCache> Device(const DeviceIdentity& identity = {"po", "jo", "Phone"}) {
    return DeviceCacheManager::Cache().getCacheForDevice(identity);
  }
  static void Restart() { DeviceCacheManager::Cache().Clear(); }

  // The result is empty when the request cannot be resolved, as for a bare Partial after a
  // restart. Tests that dereference it unchecked rely on a request that names a collection.
  std::optional<SyncRequest> Sync(std::string_view content) {
    return Device()->ApplySyncRequest(XmlDocument::Parse(Concat("<Sync>", content, "</Sync>"))->Root(), resolver_);
  }

  // A whole request for one collection.
  void Answer(std::string_view id, std::string_view key, std::string_view new_key, std::string_view rest = {}) {
    // Declared first, so that it ends last, after the new key has been set. Tests read the
    // documents right after Answer with no SaveState between.
    const DeviceConnection connection(*Device());
    Sync(Collection(id, key, rest));
    Device()->GetCollection(id, resolver_)->setLastReturnedSyncKey(new_key);
  }

  std::shared_ptr<SyncCollection> Inbox() { return Device()->GetCollection("Inbox", resolver_); }

  Sandbox sandbox_;
  FakeClock clock_;
  TrustingResolver resolver_;
};

// The rows run in order against one device, and the last depends on the one before: a Partial
// request takes over the window of 7 but not the timeout of 60, which falls back to -1.
TEST_F(DeviceState, WaitsAndWindowsAreBounded) {
  // Wait counts minutes, so 2 gives 120 seconds, and the ceiling is 3540, or 59 minutes. Two
  // billion minutes would overflow a 32-bit int once multiplied by 60, so the limit has to hold
  // for such input too. A HeartbeatInterval wins over Wait and is raised from 10 to 60. A window
  // of 0 or above 512 becomes 512, and a missing one 100.
  const struct {
    std::string_view Content;
    int Timeout;
    int WindowSize;
  } cases[] = {
      {"", -1, 100},
      {"<Wait>2</Wait><WindowSize>0</WindowSize>", 120, 512},
      {"<Wait>2000000000</Wait><WindowSize>600</WindowSize>", 3540, 512},
      {"<HeartbeatInterval>10</HeartbeatInterval><Wait>5</Wait><WindowSize>7</WindowSize>", 60, 7},
      {"<Partial/>", -1, 7},
  };
  for (const auto& [content, timeout, window_size] : cases) {
    const auto request = Sync(Concat(content, Collection("Inbox", "0")));
    EXPECT_EQ(request->Timeout, timeout) << content;
    EXPECT_EQ(request->WindowSize, window_size) << content;
  }
}

TEST_F(DeviceState, APartialSyncAddsToTheLastUntilARestart) {
  Answer("Inbox", "0", "01");
  EXPECT_THAT(Sync("<Partial/>" + Collection("Notes", "0"))->CollectionIds, ElementsAre("Inbox", "Notes"));
  // Without Partial the request replaces the remembered set, so Inbox drops out. Its window of 9
  // is the one looked for after the restart.
  EXPECT_THAT(Sync("<WindowSize>9</WindowSize>" + Collection("Notes", "01"))->CollectionIds, ElementsAre("Notes"));
  // The two requests above ran outside Answer, so the state is saved explicitly before the cache
  // is emptied.
  Device()->SaveState();

  Restart();
  // The remembered collections are gone by now, so a Partial that names none has nothing to add to
  // and yields no request. The window size, in contrast, comes back from disk.
  EXPECT_FALSE(Sync("<Partial/>"));
  EXPECT_EQ(Sync("<Partial/>" + Collection("Inbox", "01"))->WindowSize, 9);
}

TEST_F(DeviceState, KeysAndOptionsOutliveARestartButAWindowInProgressDoesNot) {
  Answer("Inbox", "01", "100", kWeekOfHtml);
  Inbox()->setSyncState(SyncState::Normal);
  Inbox()->setSyncState(SyncState::MoreAvailable);
  // This request carries no Options, so the filter and body preference checked below must be those
  // kept from the first one.
  Answer("Inbox", "100", "02.1");
  EXPECT_EQ(Inbox()->getSyncState(), SyncState::MoreAvailable);

  Restart();
  // No step here sets the last change key, and it then reads the same as the last returned key.
  EXPECT_EQ(Device()->getLastChangeSyncKey("Inbox", resolver_), "02.1");
  Sync(Collection("Inbox", "02.1"));
  EXPECT_EQ(Inbox()->getSyncState(), SyncState::Normal);
  const DeviceOptions options = Inbox()->Request().Options;
  EXPECT_EQ(options.FilterTimeSpan, 604800);
  // The restored filter counts as the current one. Were it lost, the device's next request would
  // look like a change of filter.
  EXPECT_FALSE(options.HasFilterChanged());
  EXPECT_EQ(options.getBodyPreferenceTypeSettings(AS_BodyType::Html).TruncationSize, 500u);
  EXPECT_EQ(options.getBodyPreferenceTypeSettings(AS_BodyType::Html).Preview, 255);

  // FilterType 8 differs from the stored 3, so it counts as a change, and it also sets
  // ExcludeCompleteTasks.
  Sync(Collection("Inbox", "02.1", "<Options><FilterType>8</FilterType></Options>"));
  EXPECT_TRUE(Inbox()->Request().Options.HasFilterChanged());
  EXPECT_TRUE(Inbox()->Request().Options.ExcludeCompleteTasks);
}

TEST_F(DeviceState, TheElementsThatADeviceHoldsOutliveARestartUntilItStartsOver) {
  // The list counts because it comes with key "0". The same element sent later with key "101" is
  // ignored.
  Answer("Contacts", "0", "01", "<Supported><FirstName/><LastName/></Supported>");
  // Neither the new options here nor the plain request after it may drop the stored list.
  Answer("Contacts", "01", "100", kWeekOfHtml);
  Answer("Contacts", "100", "101");
  Restart();
  Sync(Collection("Contacts", "101"));
  CollectionRequest request = Device()->GetCollection("Contacts", resolver_)->Request();
  EXPECT_TRUE(request.HasSupported);
  EXPECT_THAT(request.Supported, ElementsAre("FirstName", "LastName"));

  // A later request does not name them again; a fresh start without a list holds every element.
  Sync(Collection("Contacts", "101", "<Supported><Spouse/></Supported>"));
  EXPECT_THAT(Device()->GetCollection("Contacts", resolver_)->Request().Supported,
              ElementsAre("FirstName", "LastName"));
  Answer("Contacts", "0", "01");
  Restart();
  Sync(Collection("Contacts", "01"));
  EXPECT_FALSE(Device()->GetCollection("Contacts", resolver_)->Request().HasSupported);
}

TEST_F(DeviceState, AFreshStartForgetsTheOldKeysForGood) {
  Answer("Inbox", "01", "100");
  // Sets the key explicitly, so that there is an old value to forget. The request with key "0" has
  // to remove it from the document as well, or the restart would bring "100" back.
  Inbox()->setLastChangeSyncKey("100");
  Answer("Inbox", "0", "01");
  Restart();
  Sync(Collection("Inbox", "01"));
  EXPECT_EQ(Inbox()->getLastChangeSyncKey(), "01");
}

TEST_F(DeviceState, OnlyAChangeIsWrittenAndAFailedWriteIsTriedAgain) {
  Answer("Inbox", "100", "100");
  const std::string saved = sandbox_.Read(kInboxDocument);
  {
    // The fault lasts until the end of this block; the save after it meets a working disk again.
    const FileFault fault(FileOperation::Write, "State.xml");
    // The same keys as before change nothing. The empty event log shows that no write was even
    // tried, since a try would have failed and been logged.
    Answer("Inbox", "100", "100");
    EXPECT_EQ(sandbox_.Output(OutputChannel::EventLog), "");
    Answer("Inbox", "100", "102");
    EXPECT_THAT(sandbox_.Output(OutputChannel::EventLog), HasSubstr("DOMSaveToFile failed"));
    // A failed write leaves the previous document whole, neither cut short nor removed.
    EXPECT_EQ(sandbox_.Read(kInboxDocument), saved);
  }
  // Nothing has changed since the failure, so this writes 102 only if the failed save left the
  // change marked as pending.
  EXPECT_TRUE(Device()->SaveState());
  EXPECT_THAT(sandbox_.Read(kInboxDocument), HasSubstr("<LastReturnedSyncKey>102<"));
}

// Values are kept as their text alone, and elements whole; either is written as it was given and read back so.
TEST_F(DeviceState, ValuesAndElementsAreWrittenAndReadBackAsTheyWere) {
  Answer("Inbox", "01", "100", kWeekOfHtml);
  EXPECT_THAT(sandbox_.Read(kDeviceDocument), HasSubstr("<Sync"));
  // Contains characters that XML has to escape. They must be escaped once on writing and undone
  // once on reading to come back unchanged.
  Inbox()->setLastChangeSyncKey("7&8 <9>");
  Inbox()->setSyncState(SyncState::Normal);
  EXPECT_TRUE(Device()->SaveState());
  const std::string saved = sandbox_.Read(kInboxDocument);
  EXPECT_THAT(saved, HasSubstr("<LastReturnedSyncKey>100</LastReturnedSyncKey>"));
  EXPECT_THAT(saved, HasSubstr("<SyncState>1</SyncState>"));
  EXPECT_THAT(saved, HasSubstr("<FilterType>3</FilterType>"));

  Restart();
  EXPECT_EQ(Device()->getLastChangeSyncKey("Inbox", resolver_), "7&8 <9>");
  Sync(Collection("Inbox", "100"));
  EXPECT_EQ(Inbox()->getSyncState(), SyncState::Normal);
  EXPECT_EQ(Inbox()->Request().Options.FilterTimeSpan, 604800);
}

TEST_F(DeviceState, ADeletedDocumentResetsItsStateAndADamagedOneIsNotOverwritten) {
  Answer("Inbox", "01", "100");
  ASSERT_TRUE(RemoveFile(kInboxDocument));
  // No restart is needed: the getter notices that the document is gone and starts from empty
  // state.
  EXPECT_EQ(Inbox()->getLastReturnedSyncKey(), "");

  sandbox_.Write(kInboxDocument, "<State><Coll");
  Restart();
  // A document that cannot be parsed is an error and not the same as a missing one. Treating it as
  // empty would let the next save replace it.
  EXPECT_THROW(Answer("Inbox", "100", "102"), ComError);
  EXPECT_EQ(sandbox_.Read(kInboxDocument), "<State><Coll");
}

TEST_F(DeviceState, AnAnswerOutlivesARestartUnlessItsSaveSetNeverGotIt) {
  constexpr std::string_view kSaveSet = "Config/ActiveSync/po/jo/Phone/Inbox/_index.xml";
  AS_Writer commands;
  // Both values are awkward on purpose: the ampersand needs escaping, and "]]>" would end a CDATA
  // section early.
  commands.Open("Add").Element("ServerId", "a&b").CDataElement("ApplicationData", "x]]>y").Close();
  // Plays one lost answer: the device sends key 100, the state moves to 102 and remembers what was
  // sent, the save set is written with the key in saved_with, and after a restart the device sends
  // 100 again. Whether saved_with equals the saved list key of 102 decides if the answer counts as
  // given.
  const auto answer = [&](std::string_view saved_with) {
    Answer("Inbox", "100", "102");
    Inbox()->setPreviousAnswer({.PreviousReturnedSyncKey = "100",
                                .PreviousReturnedChanges = std::make_shared<AS_Writer>(commands),
                                .PreviousServerChangesResult = 2,
                                .Sent = std::make_shared<std::vector<SentCommand>>(std::vector<SentCommand>{
                                    {.Element = "Add", .Id = "a@b", .ServerId = "a&b", .Class = "Email"}})});
    Inbox()->setLastChangeSyncKey("102");
    Inbox()->setSavedListSyncKey("102");
    EXPECT_TRUE(Device()->SaveState());
    sandbox_.Write(kSaveSet, Concat("<FolderItems SyncKey=\"", saved_with, "\"></FolderItems>"));
    Restart();
    Sync(Collection("Inbox", "100"));
  };
  Answer("Inbox", "01", "100");
  Inbox()->setLastChangeSyncKey("99");

  // Written everywhere: the device that lost it is given it again, its items read again from the store.
  answer("102");
  EXPECT_EQ(Inbox()->getLastReturnedSyncKey(), "102");
  const PreviousAnswer kept = Inbox()->getPreviousAnswer();
  EXPECT_EQ(kept.PreviousReturnedSyncKey, "100");
  EXPECT_EQ(kept.PreviousServerChangesResult, 2);
  // Only the list of sent commands is stored, with their ids and class, so the commands' full text
  // is absent after a restart.
  EXPECT_FALSE(kept.PreviousReturnedChanges);
  ASSERT_TRUE(kept.Sent);
  ASSERT_EQ(kept.Sent->size(), 1u);
  EXPECT_EQ(kept.Sent->front().Element, "Add");
  EXPECT_EQ(kept.Sent->front().Id, "a@b");
  EXPECT_EQ(kept.Sent->front().ServerId, "a&b");
  EXPECT_EQ(kept.Sent->front().Class, "Email");
  EXPECT_THAT(sandbox_.Read(kInboxDocument), Not(HasSubstr("ApplicationData")));

  // The process ended before the save set had it: the device never did either.
  Inbox()->setLastChangeSyncKey("99");
  // The save set still says 100 while the state expects 102, so the state steps back: the returned
  // key to 100, the last change key to the 99 set just above, and the remembered answer is
  // dropped. The earlier values must therefore be on disk beside the new ones.
  answer("100");
  EXPECT_EQ(Inbox()->getLastReturnedSyncKey(), "100");
  EXPECT_EQ(Inbox()->getLastChangeSyncKey(), "99");
  EXPECT_FALSE(Inbox()->getPreviousAnswer().Exists());

  // A document that kept the whole commands still gives them whole.
  sandbox_.Write(kInboxDocument, Concat("<State><LastReturnedSyncKey>102</LastReturnedSyncKey><PreviousAnswer "
                                        "SyncKey=\"100\" ServerChangesResult=\"2\">",
                                        commands.Xml(), "</PreviousAnswer></State>"));
  Restart();
  Sync(Collection("Inbox", "100"));
  const PreviousAnswer old = Inbox()->getPreviousAnswer();
  ASSERT_TRUE(old.PreviousReturnedChanges);
  EXPECT_EQ(old.PreviousReturnedChanges->Xml(), commands.Xml());
}

TEST_F(DeviceState, WhatAnotherProcessWritesIsReadUnlessAChangeWaitsToBeSaved) {
  Answer("Inbox", "01", "100");
  const std::uint64_t generation = Inbox()->getStateGeneration();
  sandbox_.Write(kInboxDocument, StringReplaceAll(sandbox_.Read(kInboxDocument), "<LastReturnedSyncKey>100<",
                                                  "<LastReturnedSyncKey>1004<"));
  EXPECT_EQ(Inbox()->getLastReturnedSyncKey(), "1004");
  // The generation changes when a document is read again, which lets a holder of older values
  // notice.
  EXPECT_NE(Inbox()->getStateGeneration(), generation);

  // From here on a change waits to be saved, so the state in memory takes precedence and the 9
  // written below is not picked up.
  Inbox()->setLastClientSyncKey("1004");
  sandbox_.Write(kInboxDocument, "<State><LastReturnedSyncKey>9</LastReturnedSyncKey></State>");
  EXPECT_EQ(Inbox()->getLastReturnedSyncKey(), "1004");
}

TEST_F(DeviceState, StaysInsideTheDevicesDirectory) {
  // Turns on copies of the state document named after the sync key, so the key becomes part of a
  // file name too.
  sandbox_.Configure("[Services.HTTPMail]\n\"Backup State Docs\" = 1");
  // Covers both kinds of slash, climbing at the start and in the middle, and the shared folder
  // form that begins with "SF:".
  for (const std::string_view id : {"..\\..", "../Other", "a/../../Other", "SF:po/../x", "SF:po/ann/../../.."}) {
    Answer(id, "01", "100");
  }
  // Each slash in the key becomes an underscore, which gives "State._.._.._7" and keeps the copy
  // in the Inbox directory.
  Answer("Inbox", "01", "/../../7");
  Answer("SF:po/ann/Calendar", "01", "100");
  // These matchers compare the whole listing, so any stray directory on any of these levels fails
  // the test.
  EXPECT_THAT(*ListNames("Config/ActiveSync/po"), ElementsAre("jo"));
  EXPECT_THAT(*ListNames("Config/ActiveSync/po/jo"), ElementsAre("Phone"));
  EXPECT_THAT(*ListNames("Config/ActiveSync/po/jo/Phone"), ElementsAre("Inbox", "Shares$", "State.xml"));
  EXPECT_THAT(*ListNames("Config/ActiveSync/po/jo/Phone/Inbox"), ElementsAre("State.xml", "State._.._.._7"));
  EXPECT_TRUE(FileExists("Config/ActiveSync/po/jo/Phone/Shares$/ann/Calendar/State.100"));
}

TEST_F(DeviceState, AWipeOrderOutlivesSavesAndResets) {
  Answer("Inbox", "01", "100");
  EXPECT_FALSE(ClientNeedsToBeWiped(*Device(), WipeStep::StatusCheck));
  sandbox_.Write(kDeviceDocument, "<State><RemoteWipe>Pending</RemoteWipe></State>");
  // Creates a pending change after the order was put on disk. The save must carry the order along
  // and not write over it with the older state in memory.
  Device()->setLastReturnedFolderSyncKey("5");
  EXPECT_TRUE(Device()->SaveState());
  EXPECT_TRUE(ClientNeedsToBeWiped(*Device(), WipeStep::StatusCheck));

  EXPECT_TRUE(Device()->DeleteEntireCache());
  // The order is all that remains in the document after the reset, now as Requested.
  EXPECT_THAT(sandbox_.Read(kDeviceDocument), HasSubstr("<State><RemoteWipe>Requested</RemoteWipe></State>"));
  EXPECT_EQ(Device()->getLastReturnedFolderSyncKey(), "");
  EXPECT_EQ(Inbox()->getLastReturnedSyncKey(), "");
  EXPECT_TRUE(ClientNeedsToBeWiped(*Device(), WipeStep::StatusCheck));
  EXPECT_THAT(sandbox_.Read(kDeviceDocument), HasSubstr("Device does not support Remote Wipe"));
}

TEST_F(DeviceState, AnIdleDeviceLeavesMemoryAndComesBackFromDisk) {
  const auto fetch =
      XmlDocument::Parse("<Fetch><Options><MIMESupport>2</MIMESupport><Password>s3cret</Password></Options></Fetch>");
  Device()->ApplyOptions(fetch->Root());
  Answer("Inbox", "01", "100");
  EXPECT_THAT(sandbox_.Read(kDeviceDocument), Not(HasSubstr("s3cret")));
  // The identity is compared without regard to case. A weak pointer watches the device without
  // keeping it in memory.
  const std::weak_ptr idle = Device({"PO", "Jo", "phone"});
  const auto waiting = Device({"po", "jo", "Tablet"});
  ASSERT_EQ(idle.lock(), Device());

  clock_.Advance(DeviceCacheManager::kIdleLifetime);
  // Looking up another device is what clears out the idle one. The tablet, still held by this
  // test, comes back as the same object.
  EXPECT_EQ(Device({"po", "jo", "Tablet"}), waiting);
  EXPECT_TRUE(idle.expired());
  EXPECT_EQ(Inbox()->getLastReturnedSyncKey(), "100");
  EXPECT_EQ(Device()->GetDeviceOptions().MimeSupport, AS_MimeSupport::Always);
}

TEST_F(DeviceState, OnlyAnOrdinarySyncCanBeTooRecent) {
  sandbox_.Configure("\"ActiveSync Recent Request Window\" = 30");
  const std::vector<std::string> ids = {"Inbox"};
  // Each key is recorded and then asked about at once, and only "100" counts as recent. The
  // initial key and those beginning with 0 are exempt, even within the window.
  for (const std::string_view key : {"0", "01", "02", "02.3", "100"}) {
    Sync(Collection("Inbox", key));
    Device()->RecordSyncRequest(ids);
    EXPECT_EQ(Device()->RecentSyncRequest(ids), key == "100") << key;
  }
  // The window's end is exclusive: after exactly 30 seconds the request is no longer recent.
  clock_.Advance(Seconds(30));
  EXPECT_FALSE(Device()->RecentSyncRequest(ids));
}

}  // namespace
}  // namespace ombrelin
