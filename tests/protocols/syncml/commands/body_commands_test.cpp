/*
 * Runs the handlers for Map and Status commands on a session that is logged in, and checks the
 * device information that the server gives about itself. A test seeds save sets or anchors, has
 * Body parse a fragment into a request, and passes the resulting node to a handler together with
 * the session. The outcome is read back from the save sets, the device record, its file and the
 * response. The Map and Status tests then lower the login state and repeat the call, to show that
 * the stored data stays as it was.
 */
#include "protocols/syncml/commands/body_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/strings.h"
#include "protocols/syncml/sessions/client_session.h"
#include "protocols/syncml/sessions/device_data.h"
#include "protocols/syncml/sessions/device_info.h"
#include "protocols/syncml/sessions/message_header.h"
#include "protocols/syncml/stores/syncml_paths.h"
#include "support/sandbox.h"

namespace ombrelin {
namespace {

using testing::HasSubstr;

class SyncMLBodyCommands : public testing::Test {
 protected:
  // The handlers look at AuthResult, so the session starts out authenticated; a test that wants a
  // refusal changes it between two calls.
  SyncMLBodyCommands() {
    session_.Postoffice = "po";
    session_.Mailbox = "jo";
    session_.DeviceID = "IMEI:1";
    session_.AuthResult = SyncMLAuth::Authenticated;
  }

  // The document is kept in request_ so that it outlives the returned node. The next call replaces
  // it, so use a node before asking for another one. The fragment must be well-formed, since the
  // parse result is dereferenced unchecked.
  XmlNode Body(std::string_view commands) {
    request_ = XmlDocument::Parse(Concat("<SyncML><SyncHdr/><SyncBody>", commands, "</SyncBody></SyncML>"));
    return request_->Root().Child("SyncBody");
  }

  // Loads a new list from disk at each call, so an expectation sees what a handler saved and not a
  // list still in memory.
  FOLDERITEMLISTTYPE SaveSet(std::string_view folder) {
    FOLDERITEMLISTTYPE list(SyncMLServer_GetSaveSetRoot());
    list.LoadFromSaveSet(session_.Device(), folder);
    return list;
  }

  // Stores an item without a ClientID, which is the state before a Map arrives. A failed assertion
  // here ends only this helper, not the test that called it.
  void Seed(std::string_view folder, std::string_view id) {
    FOLDERITEMLISTTYPE list(SyncMLServer_GetSaveSetRoot());
    list.Add({.ID = std::string(id), .ModifiedDate = 5, .State = SyncItemState::OnDevice});
    ASSERT_TRUE(list.SaveToDiskFolder(session_.Device(), folder));
  }

  Sandbox sandbox_;
  CLIENTSESSION session_;
  std::optional<XmlDocument> request_;
  XmlDocument response_{"SyncML"};
  RESPONSE_HEADER header_;
  SYNCHEADERINFO info_;
};

TEST_F(SyncMLBodyCommands, AMapOfACalendarThatCarriesTasksFillsBothSaveSets) {
  Seed("/Calendar", "AAAA.CAL");
  Seed("/Tasks", "bbbb.tsk");
  // The map names only the calendar, yet its second item is in the save set of the tasks. The last
  // item has no target, and the command as a whole is still answered with 200.
  const std::string map =
      "<Map><CmdID>4</CmdID><Target><LocURI>./calendar</LocURI></Target><Source><LocURI>cal</LocURI></Source>"
      "<MapItem><Target><LocURI>AAAA.CAL</LocURI></Target><Source><LocURI>1</LocURI></Source></MapItem>"
      "<MapItem><Target><LocURI>bbbb.tsk</LocURI></Target><Source><LocURI>2</LocURI></Source></MapItem>"
      "<MapItem><Source><LocURI>3</LocURI></Source></MapItem></Map>";
  EXPECT_TRUE(ProcessMapNodes(session_, Body(map), info_, response_, header_));

  EXPECT_EQ(SaveSet("/Calendar").GetEntryByServerItemId("AAAA.CAL")->ClientID, "1");
  EXPECT_EQ(SaveSet("/Tasks").GetEntryByServerItemId("bbbb.tsk")->ClientID, "2");
  EXPECT_THAT(response_.Xml(), HasSubstr("<CmdRef>4</CmdRef><Cmd>Map</Cmd><Data>200</Data>"));

  // Without a login nothing is recorded.
  session_.AuthResult = SyncMLAuth::Missing;
  // Offers client id 9 for the item that already has 1, so a map recorded by mistake would show.
  const std::string other = StringReplaceAll(map, "<LocURI>1</LocURI>", "<LocURI>9</LocURI>");
  ProcessMapNodes(session_, Body(other), info_, response_, header_);
  EXPECT_EQ(SaveSet("/Calendar").GetEntryByServerItemId("AAAA.CAL")->ClientID, "1");
  EXPECT_THAT(response_.Xml(), HasSubstr("<Cmd>Map</Cmd><Data>407</Data>"));
}

TEST_F(SyncMLBodyCommands, EveryStoreThatTheClientConfirmsMovesItsAnchors) {
  const auto record = DeviceDataMgr().GetOrCreate(session_.Device());
  record->UpdateServerNextSyncAnchor("card", SyncStoreIndex::Contacts, "100");
  record->UpdateServerNextSyncAnchor("cal", SyncStoreIndex::Calendar, "200");
  const std::string statuses =
      "<Status><Cmd>Sync</Cmd><SourceRef>card</SourceRef><Data>200</Data></Status>"
      "<Status><Cmd>Sync</Cmd><SourceRef>cal</SourceRef><Data>200</Data></Status>"
      "<Status><Cmd>Sync</Cmd><SourceRef>task</SourceRef><Data>500</Data></Status>";
  // Each status of 200 turns the store's next anchor into its last one: 100 for card and 200 for
  // cal. The failed task status between them and the end must not hold these back.
  ProcessStatusNodes(session_, Body(statuses), info_);
  EXPECT_EQ(record->GetServerLastSync(SyncStoreIndex::Contacts), "100");
  EXPECT_EQ(record->GetServerLastSync(SyncStoreIndex::Calendar), "200");
  // Reading the file shows that the handler also saves the record, not just changes it in memory.
  const std::string saved = sandbox_.Read(SyncMLServer_GetDataFilePath("po", "jo", "IMEI:1"));
  EXPECT_THAT(saved, HasSubstr("<ServerLast>100</ServerLast>"));
  EXPECT_THAT(saved, HasSubstr("<ServerLast>200</ServerLast>"));

  // A session without a login confirms nothing.
  session_.AuthResult = SyncMLAuth::Invalid;
  // The next anchor is now 101, so a last anchor that still reads 100 proves that the status was
  // ignored.
  record->UpdateServerNextSyncAnchor("card", SyncStoreIndex::Contacts, "101");
  ProcessStatusNodes(session_, Body(statuses), info_);
  EXPECT_EQ(record->GetServerLastSync(SyncStoreIndex::Contacts), "100");
}

TEST(SyncMLServerDevInf, TakesTheFormOfTheVersionAsked) {
  const auto modern = XmlDocument::Parse(GetServerDevInf("./DevInf12"));
  ASSERT_TRUE(modern);
  EXPECT_EQ(modern->Root().ChildText("VerDTD"), "1.2");
  // Version 1.2 nests a CTCap in each of the five stores, while 1.1 has a single CTCap at the root
  // with five types in it.
  EXPECT_EQ(modern->SelectAll("/DevInf/DataStore/CTCap").size(), 5u);
  EXPECT_FALSE(modern->Select("/DevInf/CTCap"));
  EXPECT_TRUE(
      modern->Select("//CTCap[CTType='text/x-vcalendar' and VerCT='2.0']/Property[PropName='BEGIN'][ValEnum='VTODO']"));

  // An address that is not recognised gets the 1.1 form too.
  for (std::string_view uri : {"./devinf11", "./other"}) {
    const auto old = XmlDocument::Parse(GetServerDevInf(uri));
    ASSERT_TRUE(old);
    EXPECT_EQ(old->Root().ChildText("VerDTD"), "1.1");
    EXPECT_EQ(old->SelectAll("/DevInf/CTCap").size(), 1u);
    EXPECT_EQ(old->SelectAll("/DevInf/CTCap/CTType").size(), 5u);
  }
  EXPECT_THAT(GetServerDevInf("./devinf11"),
              HasSubstr("<PropName>PHOTO</PropName><ParamName>TYPE</ParamName><ValEnum>JPEG</ValEnum><DataType/>"
                        "<DisplayName>Photo</DisplayName>"));
}

}  // namespace
}  // namespace ombrelin
