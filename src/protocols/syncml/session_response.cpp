/*
 * Finds the server's changes for a session and writes them into the response, one Sync element per
 * store. PrepareSyncData compares the folders and leaves the results in the stores' engines;
 * AppendServerChanges then walks the stores and has PrepareSyncResponse write them. The walk's
 * position lives in the session's response state, so a message that fills up can be continued by a
 * later call. Engines are touched under the store's lock and emptied once their store is done.
 */
#include "protocols/syncml/session_response.h"

#include "foundation/debug_log.h"
#include "foundation/xml_writer.h"
#include "protocols/syncml/anchors.h"
#include "protocols/syncml/client_session.h"
#include "protocols/syncml/device_data.h"
#include "protocols/syncml/message_header.h"
#include "protocols/syncml/response_body.h"

namespace ombrelin {
namespace {

/// Compares a store's folder with what the device holds, as its refresh flags ask. True when there are changes.
bool CollectChanges(CLIENTSESSION& session, SYNCDATASTORE& store) {
  if (!store.Engine.IsLoaded()) return false;
  // A refresh from the client replaces the server's items, so none of them is sent.
  if (store.RefreshAllServerData && !store.RefreshAllClientData) return false;
  // Comparing with nothing makes every item in the folder count as new, which is how a full
  // refresh reaches the client; otherwise the list saved for the device is the base. With both
  // refresh flags set, this full send wins.
  const SyncBase base = store.RefreshAllClientData ? SyncBase::Nothing : SyncBase::SavedList;
  if (!store.Engine.GetFolderListChanges({}, nullptr, base) || store.Engine.GetTotalChangesCount() == 0) return false;
  // Stamped only when changes were found, so both times keep their old value after an empty
  // comparison.
  store.LastChangeTime = session.LastChangeTime = SyncMLServer_GetCurrentEpochTime();
  return true;
}

// Leaves UsedBytes and MessageFull alone: those belong to the message, the cursors to the walk
// over the stores.
void ResetCursors(SESSION_RESPONSE& response) {
  response.StoreCursor = 0;
  response.ChangeType = SyncChangeType::Add;
  response.ChunkOffset = response.ChunkSize = 0;
}

}  // namespace

void PrepareSyncData(CLIENTSESSION& session, const SYNCHEADERINFO&) {
  const auto record = DeviceDataMgr().GetOrCreate(session.Device());
  const bool calendar_has_tasks = record && record->CalendarIsTasksDatastore();
  for (int slot = 0; slot < kSyncStoreCount; ++slot) {
    SYNCDATASTORE& store = session.DataStores[slot];
    const std::lock_guard lock(store.Lock);
    // The result is not needed here: what was found stays in the engine, where PrepareSyncResponse
    // reads its count.
    if (store.SendServerData && store.StoreChanged) CollectChanges(session, store);
    if (static_cast<SyncStoreIndex>(slot) == SyncStoreIndex::Calendar && calendar_has_tasks) {
      SYNCDATASTORE& tasks = session.Store(SyncStoreIndex::Tasks);
      // Taken while the calendar's lock is held, so code that needs both must also lock Calendar
      // before Tasks, or two threads can deadlock. Tasks are compared here whatever their own send
      // flags say, since this device gets them through its calendar.
      const std::lock_guard tasks_lock(tasks.Lock);
      CollectChanges(session, tasks);
    }
  }
}

void AppendServerChanges(CLIENTSESSION& session, const SYNCHEADERINFO& info, XmlDocument& response,
                         RESPONSE_HEADER& header) {
  SESSION_RESPONSE& server = session.Response;
  // A message that filled up is continued where it stopped, whether or not the client asked with alert 222.
  if (!server.MessageFull) ResetCursors(server);
  // The loop counter is the session's own cursor. If slot 1 fills the message, the break skips the
  // increment, the cursor stays 1, and the next call starts there again.
  for (; server.StoreCursor < kSyncStoreCount; ++server.StoreCursor) {
    SYNCDATASTORE& store = session.DataStores[server.StoreCursor];
    // A store that another thread holds is passed over in this walk, not waited for, so the answer
    // is not held up.
    std::unique_lock lock(store.Lock, std::try_to_lock);
    if (!lock.owns_lock()) continue;
    store.PrepareSyncResponse(session, static_cast<SyncStoreIndex>(server.StoreCursor), info, response, header);
    // Leaves before ReleaseSyncData, because the engine still holds what the next message has to
    // carry on with.
    if (server.MessageFull) break;
    server.ChangeType = SyncChangeType::Add;
    store.ReleaseSyncData();
  }
  if (server.MessageFull) {
    session.ServerChangesPending = true;
    return;
  }
  ResetCursors(server);
  session.ServerChangesPending = false;
  server.FinalPending = true;
}

bool SYNCDATASTORE::PrepareSyncResponse(CLIENTSESSION& session, SyncStoreIndex index, const SYNCHEADERINFO& info,
                                        XmlDocument& response, RESPONSE_HEADER& header) {
  // Leaves before a command id is taken, so a store with nothing to send makes no gap in the
  // numbering.
  if (!SendServerData || RefreshAllServerData) return false;
  DebugLogByLevel(3, "Preparing sync data for server dataStore: '%s'\n", ServerURI);
  SESSION_RESPONSE& server = session.Response;
  const auto record = DeviceDataMgr().GetOrCreate(session.Device());

  XmlWriter sync(XmlReader::Store);
  sync.Open("Sync").Element("CmdID", header.GetCmdID());
  // Advanced at once, because the content type lookups below are handed the same header and must
  // not meet this number again.
  header.AdvanceCmdID();
  sync.Open("Target").Element("LocURI", ClientURI).Close();
  sync.Open("Source").Element("LocURI", ServerURI).Close();
  server.UsedBytes += static_cast<std::int32_t>(sync.Xml().size());

  SetSupportedContentType(session, info, response, header);
  SetSupportedContentTypeVersion(session, info, response, header);

  XmlWriter changes(XmlReader::Store);
  if (!server.MessageFull) {
    // Reached when the message has room, so the store counts as finished: its anchors move on, and
    // the cleared SendServerData makes a further call return at the top. In a full message both
    // flags stay set for the continuation.
    DeviceDataMgr().UpdateSyncAnchors(*this, record.get(), index);
    Active = SendServerData = false;
  }

  if (record && record->SupportNumberOfChanges() && !NumberOfChangesSent) {
    std::size_t total = Engine.GetTotalChangesCount();
    if (index == SyncStoreIndex::Calendar && record->CalendarIsTasksDatastore()) {
      // Such a device sees tasks as part of its calendar, so the count covers both: 3 calendar and
      // 2 task changes are announced as 5.
      total += session.Store(SyncStoreIndex::Tasks).Engine.GetTotalChangesCount();
    }
    DebugLogByLevel(3, "Sending %d change(s) in server datastore: '%s'\n", static_cast<int>(total), ServerURI);
    sync.Element("NumberOfChanges", total);
    NumberOfChangesSent = true;
  }
  sync.Append(changes);
  sync.Close();
  // The size above was taken while Sync was still open; its closing tag is 7 characters long.
  server.UsedBytes += 7;
  const std::string text = sync.Finish();
  DebugLogByLevel(3, "Append the following <Sync> node to the SyncML Response Message (<SyncMLBody>): %s\n", text);
  AppendToSyncBody(response, text);
  return true;
}

}  // namespace ombrelin
