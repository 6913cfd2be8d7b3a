/*
 * Checks how a device's settings are taken over from the shared legacy XML file. Each test writes
 * that file into a sandbox, loads the device of a prepared session through the process-wide device
 * manager, and looks at the record in memory, the file written for the mailbox, or the session.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "protocols/syncml/sessions/client_session.h"
#include "protocols/syncml/sessions/device_data.h"
#include "support/sandbox.h"

namespace ombrelin {
namespace {

using testing::HasSubstr;

// The device id IMEI:9 becomes IMEI_9 in the file name, while the XML inside the file keeps the
// colon.
constexpr std::string_view kRecordFile = "Config/Postoffices/SyncML/po/jo/Devices/[IMEI_9]-DevData.xml";

class SyncMLLegacyDevices : public testing::Test {
 protected:
  // The manager outlives each test, so it is emptied here and again in the destructor; a record
  // left by one test would otherwise answer in the next.
  SyncMLLegacyDevices() {
    DeviceDataMgr().Clear();
    session_.Postoffice = "po";
    session_.Mailbox = "jo";
    session_.DeviceID = "IMEI:9";
  }
  ~SyncMLLegacyDevices() override { DeviceDataMgr().Clear(); }

  Sandbox sandbox_;
  CLIENTSESSION session_;
};

TEST_F(SyncMLLegacyDevices, TheDevicesRecordMovesIntoTheMailboxsOwnFile) {
  sandbox_.Write("Config/SyncML/SyncMLDevices.xml",
                 "<Devices><Device ID=\"IMEI:9\"><MaxMsgSize>1</MaxMsgSize></Device>"
                 "<Device ID=\"IMEI:8\"><MaxMsgSize>2</MaxMsgSize></Device>"
                 "<Device ID=\"IMEI:9\"><MaxMsgSize>3</MaxMsgSize><Datastore Name=\"cal\"><ClientNext>5</ClientNext>"
                 "</Datastore></Device></Devices>");
  ASSERT_TRUE(DeviceDataMgr().LoadDeviceData(session_));
  const auto record = DeviceDataMgr().GetSyncMLDeviceDataPack(session_.Device());
  ASSERT_NE(record, nullptr);
  // The later entry of the device wins, and no other device's is taken.
  EXPECT_EQ(record->GetMaxMsgSize(), 3);
  EXPECT_EQ(record->GetClientNextSync(SyncStoreIndex::Calendar), "5");
  const std::string written = sandbox_.Read(sandbox_.Path(kRecordFile));
  EXPECT_THAT(written, HasSubstr("<Device ID=\"IMEI:9\"><MaxMsgSize>3</MaxMsgSize>"));
  EXPECT_THAT(written, testing::Not(HasSubstr("IMEI:8")));

  // From then on the mailbox's file is read, whatever the old one says.
  sandbox_.Write("Config/SyncML/SyncMLDevices.xml", "<Devices/>");
  // Drops the record held in memory, so the 3 expected below has to come from the mailbox's file.
  DeviceDataMgr().Clear();
  ASSERT_TRUE(DeviceDataMgr().LoadDeviceData(session_));
  EXPECT_EQ(DeviceDataMgr().GetSyncMLDeviceDataPack(session_.Device())->GetMaxMsgSize(), 3);
}

TEST_F(SyncMLLegacyDevices, WithoutAnEntryTheDeviceStartsAfresh) {
  sandbox_.Write("Config/SyncML/SyncMLDevices.xml", "<Devices><Device ID=\"IMEI:8\"/></Devices>");
  // Set to true first, so that the false below shows that loading itself reset it.
  session_.DevInfRequested = true;
  ASSERT_TRUE(DeviceDataMgr().LoadDeviceData(session_));
  EXPECT_FALSE(session_.DevInfRequested);
  EXPECT_EQ(DeviceDataMgr().GetSyncMLDeviceDataPack(session_.Device()), nullptr);
}

}  // namespace
}  // namespace ombrelin
