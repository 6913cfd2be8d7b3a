#include "protocols/syncml/sessions/session_response.h"

#include "foundation/debug_log.h"
#include "foundation/xml_writer.h"
#include "protocols/syncml/sessions/client_session.h"
#include "protocols/syncml/sessions/device_data.h"
#include "protocols/syncml/sessions/message_header.h"
#include "protocols/syncml/sessions/response_body.h"
#include "protocols/syncml/stores/anchors.h"

namespace ombrelin {
namespace {

void KeepOnlyClientChanged(FOLDERITEMLISTTYPE& saved, const std::set<std::string, std::less<>>& named) {
  std::vector<std::string> unnamed;
  for (const auto& [id, item] : saved.Items()) {
    if (!named.contains(id)) unnamed.push_back(id);
  }
  for (const std::string& id : unnamed) saved.Remove(id);
}

/// Compares a store's folder with what the device holds, as its refresh flags ask. True when there are changes.
bool CollectChanges(CLIENTSESSION& session, SYNCDATASTORE& store) {
  if (!store.Engine.IsLoaded()) return false;
  // A refresh from the client replaces the server's items, so none of them is sent.
  if (store.RefreshAllServerData && !store.RefreshAllClientData) return false;
  // In a slow sync the device holds only what it named: a device that was wiped, or whose last sync broke off, gets
  // all the rest, whatever the save set says it was sent.
  if (store.SlowSync && !store.RefreshAllClientData) KeepOnlyClientChanged(store.Engine.Saved, store.ClientChanged);
  const SyncBase base = store.RefreshAllClientData ? SyncBase::Nothing : SyncBase::SavedList;
  if (!store.Engine.GetFolderListChanges({}, nullptr, base)) return false;
  // What the client has just sent is not sent back to it.
  for (const std::string& id : store.ClientChanged) {
    store.Engine.Additions.Remove(id);
    store.Engine.Deletions.Remove(id);
    store.Engine.Modifications.Remove(id);
  }
  if (store.Engine.GetTotalChangesCount() == 0) return false;
  store.LastChangeTime = session.LastChangeTime = SyncMLServer_GetCurrentEpochTime();
  return true;
}

/// The store's three change lists from the response's change type on, as far as the message has room.
void AppendChangeLists(SESSION_RESPONSE& server, const SYNCDATASTORE& store, XmlWriter& changes,
                       RESPONSE_HEADER& header) {
  for (int type = static_cast<int>(server.ChangeType); type <= static_cast<int>(SyncChangeType::Replace); ++type) {
    server.ChangeType = static_cast<SyncChangeType>(type);
    int number_of_changes = 0;
    server.PrepareChanges(store.Engine.GetFolderItemListByChangeType(server.ChangeType), server.ChangeType,
                          store.MessageClass, store.ContentType, store.ContentTypeVersion, changes, number_of_changes,
                          header);
    if (server.MessageFull) return;
  }
}

void ResetCursors(SESSION_RESPONSE& response) {
  response.StoreCursor = 0;
  response.ChangeType = SyncChangeType::Add;
  response.SendingTasks = false;
  response.ChunkOffset = response.ChunkSize = 0;
}

}  // namespace

void PrepareSyncData(CLIENTSESSION& session, const SYNCHEADERINFO&) {
  const auto record = DeviceDataMgr().GetOrCreate(session.Device());
  const bool calendar_has_tasks = record && record->CalendarIsTasksDatastore();
  for (int slot = 0; slot < kSyncStoreCount; ++slot) {
    SYNCDATASTORE& store = session.DataStores[slot];
    const std::lock_guard lock(store.Lock);
    if (store.SendServerData && store.StoreChanged) CollectChanges(session, store);
    if (static_cast<SyncStoreIndex>(slot) == SyncStoreIndex::Calendar && calendar_has_tasks) {
      SYNCDATASTORE& tasks = session.Store(SyncStoreIndex::Tasks);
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
  for (; server.StoreCursor < kSyncStoreCount; ++server.StoreCursor) {
    SYNCDATASTORE& store = session.DataStores[server.StoreCursor];
    std::unique_lock lock(store.Lock, std::try_to_lock);
    if (!lock.owns_lock()) continue;
    store.PrepareSyncResponse(session, static_cast<SyncStoreIndex>(server.StoreCursor), info, response, header);
    if (server.MessageFull) break;
    server.ChangeType = SyncChangeType::Add;
    server.SendingTasks = false;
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
  if (!SendServerData || RefreshAllServerData) return false;
  DebugLogByLevel(3, "Preparing sync data for server dataStore: '%s'\n", ServerURI);
  SESSION_RESPONSE& server = session.Response;
  const auto record = DeviceDataMgr().GetOrCreate(session.Device());

  XmlWriter sync(XmlReader::Store);
  sync.Open("Sync").Element("CmdID", header.GetCmdID());
  header.AdvanceCmdID();
  sync.Open("Target").Element("LocURI", ClientURI).Close();
  sync.Open("Source").Element("LocURI", ServerURI).Close();
  server.UsedBytes += static_cast<std::int32_t>(sync.Xml().size());

  SetSupportedContentType(session, info, response, header);
  SetSupportedContentTypeVersion(session, info, response, header);

  XmlWriter changes(XmlReader::Store);
  server.Device = session.Device();
  // A message that goes on from a full one is still marked full until its first item is placed.
  bool own_lists_sent = true;
  if (!server.SendingTasks) {
    AppendChangeLists(server, *this, changes, header);
    own_lists_sent = !server.MessageFull;
  }
  // A calendar that carries the device's tasks sends them after its own items, in the same command.
  if (own_lists_sent && index == SyncStoreIndex::Calendar && record && record->CalendarIsTasksDatastore()) {
    if (!server.SendingTasks) server.ChangeType = SyncChangeType::Add;
    server.SendingTasks = true;
    AppendChangeLists(server, session.Store(SyncStoreIndex::Tasks), changes, header);
  }
  if (!server.MessageFull) {
    DeviceDataMgr().UpdateSyncAnchors(*this, record.get(), index);
    Active = SendServerData = false;
  }

  if (record && record->SupportNumberOfChanges() && !NumberOfChangesSent) {
    std::size_t total = Engine.GetTotalChangesCount();
    if (index == SyncStoreIndex::Calendar && record->CalendarIsTasksDatastore()) {
      total += session.Store(SyncStoreIndex::Tasks).Engine.GetTotalChangesCount();
    }
    DebugLogByLevel(3, "Sending %d change(s) in server datastore: '%s'\n", static_cast<int>(total), ServerURI);
    sync.Element("NumberOfChanges", total);
    NumberOfChangesSent = true;
  }
  sync.Append(changes);
  sync.Close();
  server.UsedBytes += 7;
  const std::string text = sync.Finish();
  DebugLogByLevel(3, "Append the following <Sync> node to the SyncML Response Message (<SyncMLBody>): %s\n", text);
  AppendToSyncBody(response, text);
  return true;
}

}  // namespace ombrelin
