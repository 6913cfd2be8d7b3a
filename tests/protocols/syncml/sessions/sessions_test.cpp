/*
 * Checks the store of running sync sessions and the database names and anchors a session keeps.
 * Sessions go into a process-wide manager under a key of device and session id, and a fake clock
 * moves time so that expiry can be tested without waiting.
 */
#include <gtest/gtest.h>

#include "protocols/syncml/sessions/client_session.h"
#include "protocols/syncml/sessions/session_manager.h"
#include "support/sandbox.h"

namespace ombrelin {
namespace {

class SyncMLSessions : public testing::Test {
 protected:
  // Marks the session as not in use, since one in use does not expire, and returns the pointer so
  // that tests can compare identity.
  std::shared_ptr<CLIENTSESSION> Add(std::string_view key) {
    auto session = std::make_shared<CLIENTSESSION>();
    session->InUse = false;
    ClientSessionMgr().AddClientSession(key, session);
    return session;
  }

  Sandbox sandbox_;
  FakeClock clock_;
};

TEST_F(SyncMLSessions, AreFoundByDeviceAndSessionId) {
  const auto first = Add("IMEI:1-1");
  const auto second = Add("IMEI:1-2");
  EXPECT_EQ(ClientSessionMgr().GetClientSession("IMEI:1-1"), first);
  EXPECT_EQ(ClientSessionMgr().GetClientSession("IMEI:1-2"), second);
  EXPECT_EQ(ClientSessionMgr().GetClientSession("IMEI:2-1"), nullptr);

  // Adding under a key that is taken replaces the earlier session.
  const auto replacement = Add("IMEI:1-1");
  EXPECT_EQ(ClientSessionMgr().GetClientSession("IMEI:1-1"), replacement);
  EXPECT_TRUE(ClientSessionMgr().RemoveClientSession("IMEI:1-1"));
  EXPECT_FALSE(ClientSessionMgr().RemoveClientSession("IMEI:1-1"));
}

TEST_F(SyncMLSessions, ExpireWhenIdleButNotWhileInUse) {
  const auto idle = Add("IMEI:1-1");
  const auto busy = Add("IMEI:1-2");
  busy->InUse = true;
  clock_.Advance(std::chrono::seconds(kSessionIdleSeconds - 1));
  EXPECT_EQ(ClientSessionMgr().GetClientSession("IMEI:1-1"), idle);

  // The time since adding is now kSessionIdleSeconds + 1. The idle session is gone although it was
  // looked up in between, so a lookup does not restart its idle time.
  clock_.Advance(std::chrono::seconds(2));
  EXPECT_EQ(ClientSessionMgr().GetClientSession("IMEI:1-1"), nullptr);
  EXPECT_EQ(ClientSessionMgr().GetClientSession("IMEI:1-2"), busy);

  // Adding sweeps out the others that nobody came back for.
  busy->InUse = false;
  Add("IMEI:3-1");
  EXPECT_EQ(ClientSessionMgr().GetClientSession("IMEI:1-2"), nullptr);
}

TEST_F(SyncMLSessions, SetStoresByTheClientsDatabase) {
  CLIENTSESSION session;
  // The server's name, given first, picks the store; the client's name is only kept with it.
  EXPECT_TRUE(session.SetDataStore_LocationURI("./Contacts", "./addressbook"));
  EXPECT_TRUE(session.SetDataStore_LocationURI("event", "./agenda"));
  EXPECT_FALSE(session.SetDataStore_LocationURI("bookmarks", "./links"));
  EXPECT_EQ(session.Store(SyncStoreIndex::Contacts).ClientURI, "./addressbook");
  EXPECT_EQ(session.Store(SyncStoreIndex::Calendar).ServerURI, "event");

  // Anchors are found by the client's name, whatever its case.
  EXPECT_TRUE(session.SetDataStore_ClientNextSyncAnchor("./AddressBook", "7"));
  EXPECT_FALSE(session.SetDataStore_ClientNextSyncAnchor("./links", "7"));
  EXPECT_EQ(session.GetDataStore_ClientNextSyncAnchor("./addressbook"), "7");
  EXPECT_EQ(session.GetDataStore_ClientNextSyncAnchor("./links"), std::nullopt);
  // An overlong anchor is cut to the limit, not refused.
  EXPECT_TRUE(session.SetDataStore_ClientLastSyncAnchor("./agenda", std::string(600, '9')));
  EXPECT_EQ(session.Store(SyncStoreIndex::Calendar).ClientLastAnchor.size(), kMaxAnchorLength);
}

}  // namespace
}  // namespace ombrelin
