/*
 * Checks what is remembered of a device between sessions: its sync anchors, store names and
 * limits, and the capabilities it announced. Records live in the manager's memory under
 * postoffice, mailbox and device id, and reach disk when they are saved. Tests change a record,
 * save it, and use Reloaded to empty the memory and read the file again. Capabilities go to a file
 * of their own, which is merged rather than overwritten.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/files.h"
#include "protocols/syncml/sessions/client_session.h"
#include "protocols/syncml/sessions/device_data.h"
#include "protocols/syncml/sessions/device_info.h"
#include "protocols/syncml/stores/syncml_paths.h"
#include "support/sandbox.h"

namespace ombrelin {
namespace {

using testing::HasSubstr;
using testing::Not;

class SyncMLDeviceRecords : public testing::Test {
 protected:
  // The slash and the colon are there on purpose: neither may end up in a file name, but both must
  // come back unchanged from the record.
  SyncMLDeviceRecords() {
    session_.Postoffice = "po";
    session_.Mailbox = "jo";
    session_.DeviceID = "IMEI:35/1";
  }

  /// The record as a fresh process would read it.
  std::shared_ptr<SYNCML_DEVICEDATA_PACK> Reloaded() {
    // Without this the lookup below could return the very object that the test has changed, and
    // the file would go untested.
    DeviceDataMgr().Clear();
    // Only the identity is copied, so the session's anchors cannot slip into the result.
    CLIENTSESSION fresh;
    fresh.Postoffice = session_.Postoffice;
    fresh.Mailbox = session_.Mailbox;
    fresh.DeviceID = session_.DeviceID;
    EXPECT_TRUE(DeviceDataMgr().LoadDeviceData(fresh));
    return DeviceDataMgr().GetSyncMLDeviceDataPack(fresh.Device());
  }

  Sandbox sandbox_;
  CLIENTSESSION session_;
};

TEST_F(SyncMLDeviceRecords, SurviveARestartWhateverTheClientSent) {
  const auto record = DeviceDataMgr().GetOrCreate(session_.Device());
  SYNCDATASTORE& contacts = session_.Store(SyncStoreIndex::Contacts);
  // Holds characters that have a meaning in XML, so it survives only if it is escaped on writing
  // and unescaped on reading.
  contacts.ClientNextAnchor = "<7>&\"";
  contacts.ServerNextAnchor = "42";
  contacts.FolderStamp = "1234";
  // Copies the session's anchors into the record. The server's next anchor, 42, becomes its last
  // one there, which is what the reload is checked for.
  DeviceDataMgr().UpdateSyncAnchors(contacts, record.get(), SyncStoreIndex::Contacts);
  record->SetTarget(SyncStoreIndex::Calendar, "./cal\"<");
  record->SetMaxMsgSize(10000);
  ASSERT_TRUE(DeviceDataMgr().SaveDeviceData(session_));

  // The id's slash and colon stay out of the file name, but not out of the record.
  const std::string path = sandbox_.Path("Config/Postoffices/SyncML/po/jo/Devices/[IMEI_35_1]-DevData.xml");
  EXPECT_THAT(sandbox_.Read(path), HasSubstr("<Device ID=\"IMEI:35/1\">"));
  const auto reloaded = Reloaded();
  ASSERT_NE(reloaded, nullptr);
  EXPECT_EQ(reloaded->GetClientNextSync(SyncStoreIndex::Contacts), "<7>&\"");
  EXPECT_EQ(reloaded->GetServerLastSync(SyncStoreIndex::Contacts), "42");
  EXPECT_EQ(reloaded->GetServerStoreLastMofified(SyncStoreIndex::Contacts), "1234");
  EXPECT_EQ(reloaded->GetStore(SyncStoreIndex::Calendar).Name, "./cal\"<");
  EXPECT_EQ(reloaded->GetMaxMsgSize(), 10000);
}

TEST_F(SyncMLDeviceRecords, AreReadByPositionWithDefaultsForWhatIsMissing) {
  // The stores are named card and cal, the reverse of the positions they are read into, and most
  // other fields are left out.
  sandbox_.Write("Config/Postoffices/SyncML/po/jo/Devices/[IMEI_35_1]-DevData.xml",
                 "<Devices><Device ID=\"IMEI:35/1\"><Datastore Name=\"card\"><ClientNext>5</ClientNext></Datastore>"
                 "<Datastore Name=\"cal\"><ClientNext>6</ClientNext></Datastore></Device></Devices>");
  const auto record = Reloaded();
  ASSERT_NE(record, nullptr);
  // The first group is the calendar's, whatever it is called.
  EXPECT_EQ(record->GetClientNextSync(SyncStoreIndex::Calendar), "5");
  EXPECT_EQ(record->GetClientNextSync(SyncStoreIndex::Contacts), "6");
  EXPECT_FALSE(record->SupportNumberOfChanges());
  // A size missing from a file reads as 0, whereas a newly created record starts at -1.
  EXPECT_EQ(record->GetMaxMsgSize(), 0);
  // The missing number of changes is kept as -1, which counts as not supported.
  EXPECT_THAT(record->GetDevicePackAsString(), HasSubstr("<SupportNumberOfChanges>-1</SupportNumberOfChanges>"));
}

TEST_F(SyncMLDeviceRecords, BelongToOneMailboxEach) {
  DeviceDataMgr().GetOrCreate(session_.Device())->SetMaxMsgSize(5);
  // A plain lookup creates nothing, so the same device id under another mailbox is unknown until
  // GetOrCreate is called for it.
  EXPECT_EQ(DeviceDataMgr().GetSyncMLDeviceDataPack({"po", "al", session_.DeviceID}), nullptr);
  EXPECT_EQ(DeviceDataMgr().GetOrCreate({"po", "al", session_.DeviceID})->GetMaxMsgSize(), -1);
  EXPECT_NE(SyncMLServer_GetDevInfFilePath("po", "jo", "x"), SyncMLServer_GetDevInfFilePath("po", "al", "x"));
  // Two dots would lead out of the mailbox's folder, so no path is made.
  EXPECT_EQ(SyncMLServer_GetDataFilePath("po", "..", "x"), "");

  const std::string long_id(300, 'a');
  const std::string name = SyncMLServer_GetDeviceFileName(long_id);
  EXPECT_LE(name.size(), kMaxDeviceFileNameLength);
  // The ids differ only in character 301. Cutting them to the allowed length would make them
  // equal, so the name has to depend on the whole id.
  EXPECT_NE(name, SyncMLServer_GetDeviceFileName(long_id + "b"));
}

TEST_F(SyncMLDeviceRecords, MoveTheTasksAnchorWithTheCalendarsWhenItCarriesThem) {
  const auto record = DeviceDataMgr().GetOrCreate(session_.Device());
  record->UpdateServerNextSyncAnchor("cal", SyncStoreIndex::Calendar, "10");
  record->UpdateServerNextSyncAnchor("task", SyncStoreIndex::Tasks, "11");
  // The name must fit the index: card is refused for the tasks, and their next anchor stays 11.
  EXPECT_FALSE(record->UpdateServerNextSyncAnchor("card", SyncStoreIndex::Tasks, "12"));
  // While the calendar does not carry the tasks, confirming it leaves their last anchor empty.
  record->UpdateServerLastSyncAnchorWithNext("cal");
  EXPECT_EQ(record->GetServerLastSync(SyncStoreIndex::Tasks), "");
  record->SetCalendarIsTasksDatastore(true);
  // The longer name, in another case, refers to the same store as cal.
  record->UpdateServerLastSyncAnchorWithNext("./Calendar");
  EXPECT_EQ(record->GetServerLastSync(SyncStoreIndex::Calendar), "10");
  EXPECT_EQ(record->GetServerLastSync(SyncStoreIndex::Tasks), "11");
}

TEST_F(SyncMLDeviceRecords, KeepTheFirstDevInfAndAddOnlyNewStores) {
  const DeviceIdentity device = session_.Device();
  ASSERT_TRUE(SaveDevInfToDisk(
      device, "<DevInf><Man>One</Man><DataStore><SourceRef>card</SourceRef></DataStore></DevInf>", true));
  // Only the store that is not yet known is added; the manufacturer and the card store remain
  // those of the first document.
  ASSERT_TRUE(SaveDevInfToDisk(device,
                               "<DevInf><Man>Two</Man><DataStore><SourceRef>card</SourceRef></DataStore>"
                               "<DataStore><SourceRef>\"]cal</SourceRef></DataStore></DevInf>",
                               true));
  ASSERT_TRUE(SaveDevInfToDisk(device, "<DevInf><Man>Three</Man></DevInf>", false));
  const std::string stored = sandbox_.Read(SyncMLServer_GetDevInfFilePath("po", "jo", session_.DeviceID));
  EXPECT_THAT(stored, HasSubstr("<Man>One</Man>"));
  EXPECT_THAT(stored, Not(HasSubstr("Two")));
  // A quote in a name cannot change how stores are compared.
  EXPECT_THAT(stored, HasSubstr("<SourceRef>\"]cal</SourceRef>"));
  // The first and the last position are equal only if the name occurs once.
  EXPECT_EQ(stored.find("card"), stored.rfind("card"));

  DevInfCap query(session_.DeviceID);
  EXPECT_TRUE(query.BindDevInf(DeviceDataMgr().GetOrCreate(device)->GetDevInf()));
  // A document with another root element is refused.
  EXPECT_FALSE(query.BindDevInf("<NotDevInf/>"));
}

}  // namespace
}  // namespace ombrelin
