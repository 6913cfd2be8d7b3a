#include "protocols/syncml/commands/client_changes.h"

#include "foundation/debug_log.h"
#include "foundation/strings.h"
#include "protocols/syncml/commands/body_commands.h"
#include "protocols/syncml/commands/client_commands.h"
#include "protocols/syncml/commands/store_items.h"
#include "protocols/syncml/sessions/client_session.h"
#include "protocols/syncml/sessions/device_data.h"
#include "protocols/syncml/sessions/device_info.h"
#include "protocols/syncml/sessions/message_nodes.h"
#include "protocols/syncml/sessions/response_body.h"
#include "protocols/syncml/stores/syncml_paths.h"
#include "store/items/store_provider.h"

namespace ombrelin {
namespace {

/// The login that a `Sync` works under: its own `Cred`, which must name the session's mailbox, or else the session's.
SyncMLAuth SyncAuthentication(const CLIENTSESSION& session, const MESSAGECOMMANDPACK& command, XmlNode sync) {
  const XmlNode cred = sync.Child("Cred");
  if (!cred) return session.AuthResult;
  return AuthenticateInnerCred(session, command, cred);
}

/// A refresh from the client replaces what the server holds: the folder is emptied, and so is the save set, so that
/// the items that the client sends again are new to it. Once in a session, before its first `Sync`.
void PurgeRefreshedStores(CLIENTSESSION& session) {
  if (session.ClientRefreshDone || session.ServerChangesPending || session.AuthResult != SyncMLAuth::Authenticated) {
    return;
  }
  const DeviceIdentity device = session.Device();
  for (const SYNCDATASTORE& store : session.DataStores) {
    if (!store.RefreshAllServerData) continue;
    const std::string_view folder = SyncMLServer_GetStoreFolderName(store.ServerURI);
    if (folder.empty()) continue;
    SyncMLServer_DeleteAllItemsFromDatastore(device, store.ServerURI, folder,
                                             SyncMLServer_GetMessageClass(store.ServerURI));
    FOLDERITEMLISTTYPE empty(SyncMLServer_GetSaveSetRoot());
    if (!empty.SaveToDiskFolder(device, folder)) DebugLog("TQ-EXXXX: Could not empty the save set of %s\n", folder);
  }
  session.ClientRefreshDone = session.ServerChangesPending = true;
}

/// Whether a folder changed since the device's last sync: its stamp differs from the one recorded then, or it is
/// flagged as changed behind it.
bool FolderChanged(const DeviceIdentity& device, std::string_view folder, std::string_view recorded) {
  if (recorded.empty() || recorded == "0") return true;
  return SYNC_Engine::GetSyncKey(device.Postoffice, device.Mailbox, folder, SyncObject::Items) != recorded ||
         SYNC_Engine::IsIndexDirty(device.Postoffice, device.Mailbox, folder, SyncObject::Items);
}

/// The status of the `Sync` itself, when it has a `CmdID`.
void AppendSyncStatus(ClientSync& sync, XmlNode sync_node, std::string_view code) {
  const std::string cmd_id = ChildString(sync_node, "CmdID");
  if (cmd_id.empty()) return;
  StatusCommand status(sync.Header, "Sync", cmd_id);
  status.Element("TargetRef", sync.Target).Element("SourceRef", sync.Source);
  if (sync.Authentication == SyncMLAuth::Missing) AppendChallengeOnce(sync.Session, status);
  status.Element("Data", code);
  AppendCommand(sync.Response, sync.Header, status);
}

void SaveList(FOLDERITEMLISTTYPE& list, const DeviceIdentity& device, std::string_view folder) {
  if (!list.SaveToDiskFolder(device, folder)) DebugLog("TQ-EXXXX: Could not save the save set of %s\n", folder);
}

/// What a `Sync` learns of its store before the client's changes are applied.
struct StoreState {
  bool CarriesTasks = false;  ///< the device keeps its tasks in this calendar
  bool Changed = false;
  bool TasksChanged = false;
  // Whether the lists were loaded into the engines now, at the first `Sync` of the store in the session.
  bool Loaded = false;
  bool TasksLoaded = false;
};

/// Whether the device keeps its tasks in its calendar, as its device information shows, and which folders changed
/// since its last sync; changed folders are loaded into their stores' engines.
StoreState ExamineStore(ClientSync& sync) {
  CLIENTSESSION& session = sync.Session;
  const DeviceIdentity device = session.Device();
  const auto record = DeviceDataMgr().GetOrCreate(device);
  StoreState state;
  if (sync.Index == SyncStoreIndex::Calendar) {
    if (!SyncMLServer_TaskDataStoreExistsInClientDevInf(device) &&
        SyncMLServer_TaskBeginPropExistsInClientDevInf(device)) {
      session.SetDataStore_IsTaskDataStoreStatus(sync.Source, true);
      if (record) record->SetCalendarIsTasksDatastore(true);
    }
    state.CarriesTasks = record && record->CalendarIsTasksDatastore();
  }

  SYNCDATASTORE& store = session.Store(sync.Index);
  const std::string recorded = record ? record->GetServerStoreLastMofified(sync.Index) : std::string();
  // A slow sync and a refresh from the server send all that the client does not hold, whatever the stamp says.
  state.Changed = FolderChanged(device, sync.FolderName, recorded) || store.RefreshAllClientData || store.SlowSync;
  if (state.CarriesTasks) {
    SYNCDATASTORE& tasks = session.Store(SyncStoreIndex::Tasks);
    const std::string tasks_recorded = record ? record->GetServerStoreLastMofified(SyncStoreIndex::Tasks) : "";
    state.TasksChanged =
        FolderChanged(device, "/Tasks", tasks_recorded) || store.RefreshAllClientData || store.SlowSync;
    tasks.RefreshAllClientData = store.RefreshAllClientData;
    tasks.RefreshAllServerData = store.RefreshAllServerData;
    tasks.SlowSync = store.SlowSync;
    state.Changed = state.Changed || state.TasksChanged;
  }
  store.StoreChanged = state.Changed;
  state.Loaded = state.Changed && session.LoadDataStore(sync.MessageClass, sync.FolderName);
  state.TasksLoaded = state.TasksChanged && session.LoadDataStore(SyncMessageClass::Tasks, "/Tasks");
  return state;
}

/// Applies the client's commands to the open folder, and keeps the save sets in step.
void ApplyChanges(ClientSync& sync, const StoreState& state) {
  const DeviceIdentity device = sync.Session.Device();
  if (!state.Loaded) sync.StoreList.LoadFromSaveSet(device, sync.FolderName);
  if (state.CarriesTasks) sync.Tasks();

  // The folder's index is written once, when it is closed.
  const bool deferred = sync.Folder->DeferSaves(true);
  ProcessSyncNodes_Add(sync);
  ProcessSyncNodes_Replace(sync);
  if (!sync.Session.Store(sync.Index).RefreshAllClientData) ProcessSyncNodes_Delete(sync);
  sync.Folder->DeferSaves(deferred);

  SaveList(sync.StoreList, device, sync.FolderName);
  if (sync.TasksListReady) SaveList(sync.TasksList, device, "/Tasks");
}

/// Steps between the `Sync`'s login and its status: the store's change test, its lists and the client's changes.
/// False when the store's folder could not be opened, which nothing of the store may then hide.
bool ProcessStoreSync(ClientSync& sync, XmlNode sync_node, bool has_changes, std::string& status) {
  CLIENTSESSION& session = sync.Session;
  const DeviceIdentity device = session.Device();
  const StoreState state = ExamineStore(sync);

  SyncMLServer_SetDeviceDataStoreNames(device, sync.Index, sync.Source, sync.Target);
  session.SetDataStore_ActiveStatus(sync.Source, true);
  // The save set takes the folder's items once in a session, when the engine takes its picture of the folder; later
  // messages of the sync go on from the save set as the last one left it.
  if (state.Loaded) {
    SyncMLServer_MergeStoreItemsListWithSaved(device, sync.FolderName, sync.MessageClass, sync.StoreList,
                                              MovedInstancesOfStore(session, sync.MessageClass, sync.Source));
    SaveList(sync.StoreList, device, sync.FolderName);
  }
  if (state.TasksLoaded) {
    sync.TasksListReady = true;
    SyncMLServer_MergeStoreItemsListWithSaved(device, "/Tasks", SyncMessageClass::Tasks, sync.TasksList);
    SaveList(sync.TasksList, device, "/Tasks");
  }

  std::unique_ptr<StoreFolder> folder;
  if (has_changes) {
    folder = GetStoreIndex(device, sync.FolderName, sync.MessageClass);
    if (!folder) {
      DebugLog("TQ-EXXXX: Could not open the folder %s for the client's changes\n", sync.FolderName);
      status = "500";
      return false;
    }
  }
  status = "200";
  AppendSyncStatus(sync, sync_node, status);
  std::string before;
  if (folder) {
    before = SYNC_Engine::GetSyncKey(device.Postoffice, device.Mailbox, sync.FolderName, SyncObject::Items);
    sync.Folder = folder.get();
    ApplyChanges(sync, state);
    SaveAndDiscardStoreIndex(folder);
    sync.Folder = nullptr;
  }

  SYNCDATASTORE& store = session.Store(sync.Index);
  const auto record = DeviceDataMgr().GetOrCreate(device);
  // A folder that holds changes the device has not got stays changed for it.
  store.FolderStamp = sync.SeriesLeftBehind ? before
                                            : SYNC_Engine::GetSyncKey(device.Postoffice, device.Mailbox,
                                                                      sync.FolderName, SyncObject::Items);
  SYNCDATASTORE& tasks = session.Store(SyncStoreIndex::Tasks);
  if (state.CarriesTasks) {
    tasks.FolderStamp = SYNC_Engine::GetSyncKey(device.Postoffice, device.Mailbox, "/Tasks", SyncObject::Items);
    DeviceDataMgr().UpdateSyncAnchors(tasks, record.get(), SyncStoreIndex::Tasks);
  }
  if (store.RefreshAllServerData && sync.SyncBody.Child("Final")) {
    DeviceDataMgr().UpdateSyncAnchors(store, record.get(), sync.Index);
    if (state.CarriesTasks) DeviceDataMgr().UpdateSyncAnchors(tasks, record.get(), SyncStoreIndex::Tasks);
    DeviceDataMgr().SaveDeviceData(session);
  }
  return true;
}

}  // namespace

bool SyncMLServer_ClientSyncDatastoreHasChanges(const CLIENTSESSION& session, XmlNode sync) {
  const auto record = DeviceDataMgr().GetSyncMLDeviceDataPack(session.Device());
  if (const auto number = sync.ChildText("NumberOfChanges"); number && record && record->SupportNumberOfChanges()) {
    return ToInt(*number) > 0;
  }
  return sync.Child("Add") || sync.Child("Replace") || sync.Child("Delete");
}

bool ProcessSyncNodes(CLIENTSESSION& session, XmlNode sync_body, XmlDocument& response, MESSAGECOMMANDPACK& command,
                      RESPONSE_HEADER& header) {
  const std::vector<XmlNode> syncs = sync_body.Children("Sync");
  if (syncs.empty()) return false;
  DebugMessageByLevel(3, "START Processing <Sync> node(s)...\n");
  PurgeRefreshedStores(session);
  for (const XmlNode sync : syncs) {
    const bool has_changes = SyncMLServer_ClientSyncDatastoreHasChanges(session, sync);
    ProcessSyncNode(session, sync_body, response, command, header, sync, !has_changes);
  }
  DebugMessageByLevel(3, "FINISH Processing <Sync> node(s).\n");
  return true;
}

void ProcessSyncNode(CLIENTSESSION& session, XmlNode sync_body, XmlDocument& response, MESSAGECOMMANDPACK& command,
                     RESPONSE_HEADER& header, XmlNode sync_node, bool no_client_changes) {
  ClientSync sync{.Session = session,
                  .SyncBody = sync_body,
                  .SyncNode = sync_node,
                  .Response = response,
                  .Command = command,
                  .Header = header,
                  .Source = GetSourceURI(sync_node),
                  .Target = GetTargetURI(sync_node),
                  .StoreList = FOLDERITEMLISTTYPE(SyncMLServer_GetSaveSetRoot()),
                  .TasksList = FOLDERITEMLISTTYPE(SyncMLServer_GetSaveSetRoot())};
  if (sync.Source.empty() || sync.Target.empty()) return;
  DebugLog("Processing Sync node for target datastore: '%s'\n", sync.Target);

  // Nothing of a store moves for a session that has not logged in as its mailbox.
  sync.Authentication = SyncAuthentication(session, command, sync_node);
  if (sync.Authentication != SyncMLAuth::Authenticated) {
    AppendSyncStatus(sync, sync_node, sync.Authentication == SyncMLAuth::Invalid ? "401" : "407");
    return;
  }

  sync.FolderName = SyncMLServer_GetStoreFolderName(sync.Target);
  sync.MessageClass = SyncMLServer_GetMessageClass(sync.Target);
  sync.Index = SyncMLServer_GetDataStoreIndex(sync.MessageClass);
  std::string status = "200";
  if (sync.FolderName.empty() || sync.Index == SyncStoreIndex::None) {
    DebugLog("Bypassing synchronization for Store: %s\n", sync.Target);
    AppendSyncStatus(sync, sync_node, status);
  } else if (!ProcessStoreSync(sync, sync_node, !no_client_changes, status)) {
    // The client's changes were not applied: it hears so, and neither side's anchors move.
    AppendSyncStatus(sync, sync_node, status);
    session.SetDataStore_ActiveStatus(sync.Source, false);
    session.SetDataStore_SendServerDataStatus(sync.Source, false);
    return;
  }
  if (SYNCDATASTORE* store = session.FindStoreByClientURI(sync.Source)) store->SendServerData = true;
}

std::string GetSyncItemID(const FOLDERSYNCITEMTYPE& item) { return item.ID.empty() ? item.UID : item.ID; }

}  // namespace ombrelin
