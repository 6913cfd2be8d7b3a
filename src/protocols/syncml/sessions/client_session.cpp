/*
 * Keeps the state of a sync session across its messages: four data stores with their URIs,
 * anchors, flags and engines, plus the session's own protocol flags. A store starts with server
 * defaults and no client URI; SetDataStore_LocationURI ties it to the client's database, and from
 * then on the setters and getters can find it by that URI. LoadDataStore fills a store's engine
 * under its lock, and ReleaseSyncData empties it so that it can be loaded again. The free
 * functions at the end open and save store folders and load the device's record.
 */
#include "protocols/syncml/sessions/client_session.h"

#include "foundation/debug_log.h"
#include "foundation/strings.h"
#include "protocols/syncml/sessions/device_data.h"
#include "protocols/syncml/sessions/device_info.h"
#include "protocols/syncml/stores/anchors.h"
#include "protocols/syncml/stores/syncml_paths.h"
#include "store/items/store_provider.h"

namespace ombrelin {
namespace {

std::string Cut(std::string_view text, std::size_t limit) { return std::string(CutUtf8(text, limit)); }

// One line for each store slot, in slot order; the destructor logs them and does nothing else with
// them.
constexpr std::string_view kReleaseLines[kSyncStoreCount] = {
    "Releasing contacts sync data\n",
    "Releasing contacts calendar data\n",
    "Releasing contacts tasks data\n",
    "Releasing contacts notes data\n",
};

}  // namespace

SYNCDATASTORE::SYNCDATASTORE() : Engine(SyncMLServer_GetSaveSetRoot()) {}

// Leaves Engine and Loaded as they are, so a loaded folder survives this call; ReleaseSyncData is
// what drops it. The content types and message class are left too, and InitDataStores sets them
// afterwards.
void SYNCDATASTORE::Init() {
  ClientURI.clear();
  ServerURI.clear();
  Active = TwoWay = SendServerData = RefreshAllClientData = RefreshAllServerData = false;
  IsTaskDataStore = NumberOfChangesSent = StoreChanged = SlowSync = false;
  ClientChanged.clear();
  ResetSyncAnchors();
  FolderStamp.clear();
  LastChangeTime = 0;
}

// Takes no lock itself: AppendServerChanges and ResetSyncData call it with the store's Lock held,
// and locking a std::mutex twice on one thread is not allowed.
void SYNCDATASTORE::ReleaseSyncData() {
  Engine.Clear();
  // Must change together with the engine: if it stayed true, LoadDataStore would refuse to refill
  // the emptied engine.
  Loaded = false;
}

void SYNCDATASTORE::ResetSyncAnchors() {
  ClientNextAnchor.clear();
  ClientLastAnchor.clear();
  ServerNextAnchor.clear();
  ServerLastAnchor.clear();
}

void SYNCDATASTORE::SetServerStoreName(std::string_view name) { ServerURI = Cut(name, kMaxStoreURILength); }

bool SYNCDATASTORE::SetSupportedContentType(CLIENTSESSION& session, const SYNCHEADERINFO& info, XmlDocument& response,
                                            RESPONSE_HEADER& header) {
  // Looks the type up by ClientURI, so the store must have been tied to the client's database
  // first. With no answer ContentType keeps its value: the default from InitDataStores, or one
  // taken earlier.
  if (auto type = GetSupportedContentType(session, info.VerDTD, ClientURI, response, header)) {
    ContentType = *std::move(type);
    return true;
  }
  DebugLogByLevel(3, "Client device has not provided a Content-Type for the '%s' datastore!\n", ClientURI);
  DebugLogByLevel(3, "Using default Content-Type: %s\n", ContentType);
  return false;
}

bool SYNCDATASTORE::SetSupportedContentTypeVersion(CLIENTSESSION& session, const SYNCHEADERINFO& info,
                                                   XmlDocument& response, RESPONSE_HEADER& header) {
  if (auto version = GetSupportedContentTypeVersion(session, info.VerDTD, ClientURI, response, header)) {
    ContentTypeVersion = *std::move(version);
    return true;
  }
  DebugLogByLevel(3, "Client device has not provided a Content-Type version for the '%s' datastore!\n", ClientURI);
  DebugLogByLevel(3, "Using default version: %s\n", ContentTypeVersion);
  return false;
}

CLIENTSESSION::CLIENTSESSION() {
  // LastUsedTime starts at the creation time and not at 0, which would look like a session idle
  // since 1970.
  CreatedTime = LastUsedTime = SyncMLServer_GetCurrentEpochTime();
  InitSyncData();
}

// Restarts the sync but not the login: mailbox, device id and authentication result stay. The send
// cursors are not reset here either, but with MessageFull false the next AppendServerChanges does
// that.
void CLIENTSESSION::InitSyncData() {
  AlertsChecked = SlowSyncRequired = ServerChangesPending = ContinueServerSync = false;
  ChunkBufferActive = ClientChunkPending = ServerSendPhase = DeviceDataLoaded = false;
  // A new session therefore counts as in use from its construction, until the request that works
  // on it ends.
  InUse = true;
  Response.UsedBytes = 0;
  Response.MessageFull = false;
  Response.Repopulate = true;
  InitDataStores();
}

void CLIENTSESSION::InitDataStores() {
  for (int slot = 0; slot < kSyncStoreCount; ++slot) {
    const auto index = static_cast<SyncStoreIndex>(slot);
    SYNCDATASTORE& store = DataStores[slot];
    // Has to come first, because Init clears ServerURI, which is filled just below. ClientURI
    // stays empty, so FindStoreByClientURI cannot find the store until the client's database is
    // recorded.
    store.Init();
    store.MessageClass = SyncMLServer_GetMessageClass(index);
    store.ServerURI = SyncMLServer_GetServerDataStoreName(index);
    store.ContentType = SyncMLServer_GetDefaultContentType(index);
    store.ContentTypeVersion = SyncMLServer_GetDefaultContentTypeVersion(index);
  }
}

// Only logs; the engines and buffers are freed by the members' own destructors.
CLIENTSESSION::~CLIENTSESSION() {
  for (std::string_view line : kReleaseLines) DebugMessageByLevel(10, line);
}

void CLIENTSESSION::ResetSyncData() {
  for (SYNCDATASTORE& store : DataStores) {
    // One store is locked at a time, and a busy one is waited for, so after the loop each has been
    // emptied.
    const std::lock_guard lock(store.Lock);
    store.ReleaseSyncData();
  }
}

void CLIENTSESSION::ResetSyncAnchors() {
  for (SYNCDATASTORE& store : DataStores) store.ResetSyncAnchors();
}

SYNCDATASTORE* CLIENTSESSION::FindStoreByClientURI(std::string_view client_uri) {
  for (SYNCDATASTORE& store : DataStores) {
    // Stores without a client database are passed over; otherwise an empty search text would match
    // the first of them.
    if (!store.ClientURI.empty() && EqualsNoCase(store.ClientURI, client_uri)) return &store;
  }
  return nullptr;
}

namespace {

// The shared body of the setters that go by client URI. `change` runs at most once and before this
// returns, so the lambdas may capture their arguments by reference. No lock is taken.
template <typename Change>
bool ChangeStore(CLIENTSESSION& session, std::string_view client_uri, Change change) {
  SYNCDATASTORE* store = session.FindStoreByClientURI(client_uri);
  if (!store) return false;
  change(*store);
  return true;
}

}  // namespace

bool CLIENTSESSION::SetDataStore_ClientNextSyncAnchor(std::string_view client_uri, std::string_view anchor) {
  return ChangeStore(*this, client_uri,
                     [&](SYNCDATASTORE& store) { store.ClientNextAnchor = Cut(anchor, kMaxAnchorLength); });
}

bool CLIENTSESSION::SetDataStore_ClientLastSyncAnchor(std::string_view client_uri, std::string_view anchor) {
  return ChangeStore(*this, client_uri,
                     [&](SYNCDATASTORE& store) { store.ClientLastAnchor = Cut(anchor, kMaxAnchorLength); });
}

// Tells two cases apart: nullopt means no store has this URI, an empty string means the store has
// no anchor yet.
std::optional<std::string> CLIENTSESSION::GetDataStore_ClientNextSyncAnchor(std::string_view client_uri) {
  const SYNCDATASTORE* store = FindStoreByClientURI(client_uri);
  return store ? std::optional(store->ClientNextAnchor) : std::nullopt;
}

bool CLIENTSESSION::SetDataStore_ActiveStatus(std::string_view client_uri, bool active) {
  return ChangeStore(*this, client_uri, [&](SYNCDATASTORE& store) { store.Active = active; });
}

bool CLIENTSESSION::SetDataStore_TwoWayStatus(std::string_view client_uri, bool two_way) {
  return ChangeStore(*this, client_uri, [&](SYNCDATASTORE& store) { store.TwoWay = two_way; });
}

// This flag opens the way for sending: PrepareSyncData skips the store's comparison without it,
// and PrepareSyncResponse writes nothing.
bool CLIENTSESSION::SetDataStore_SendServerDataStatus(std::string_view client_uri, bool send) {
  return ChangeStore(*this, client_uri, [&](SYNCDATASTORE& store) { store.SendServerData = send; });
}

bool CLIENTSESSION::SetDataStore_RefreshAllServerDataStatus(std::string_view client_uri, bool refresh) {
  return ChangeStore(*this, client_uri, [&](SYNCDATASTORE& store) { store.RefreshAllServerData = refresh; });
}

// An unknown URI and a flag that is not set both give false; a caller that must tell them apart
// needs FindStoreByClientURI.
bool CLIENTSESSION::GetDataStore_RefreshAllServerDataStatus(std::string_view client_uri) {
  const SYNCDATASTORE* store = FindStoreByClientURI(client_uri);
  return store && store->RefreshAllServerData;
}

// Makes CollectChanges compare with an empty base, so the whole folder is sent instead of the
// differences.
bool CLIENTSESSION::SetDataStore_RefreshAllClientDataStatus(std::string_view client_uri, bool refresh) {
  return ChangeStore(*this, client_uri, [&](SYNCDATASTORE& store) { store.RefreshAllClientData = refresh; });
}

bool CLIENTSESSION::GetDataStore_RefreshAllClientDataStatus(std::string_view client_uri) {
  const SYNCDATASTORE* store = FindStoreByClientURI(client_uri);
  return store && store->RefreshAllClientData;
}

bool CLIENTSESSION::SetDataStore_IsTaskDataStoreStatus(std::string_view client_uri, bool is_task) {
  return ChangeStore(*this, client_uri, [&](SYNCDATASTORE& store) { store.IsTaskDataStore = is_task; });
}

// Goes by server URI, so ChangeStore, which searches client URIs, does not fit. The names are
// there from InitDataStores on, so this works before the client has named its database.
bool CLIENTSESSION::SetDataStore_ServerNextSyncAnchor(std::string_view store_name, std::string_view anchor) {
  for (SYNCDATASTORE& store : DataStores) {
    if (!EqualsNoCase(store.ServerURI, store_name)) continue;
    store.ServerNextAnchor = Cut(anchor, kMaxAnchorLength);
    return true;
  }
  return false;
}

bool CLIENTSESSION::SetDataStore_LocationURI(std::string_view server_uri, std::string_view client_uri) {
  const SyncStoreIndex index = SyncMLServer_GetDataStoreIndex(server_uri);
  // Must precede Store(), which uses the index on the array without a range check.
  if (index == SyncStoreIndex::None) return false;
  SYNCDATASTORE& store = Store(index);
  store.ClientURI = Cut(client_uri, kMaxStoreURILength);
  // Replaces the default name with the one given, and SetDataStore_ServerNextSyncAnchor compares
  // with that from now on.
  store.SetServerStoreName(server_uri);
  return true;
}

bool CLIENTSESSION::SetDataStore_TaskSyncStatus(std::string_view server_uri, std::string_view client_uri,
                                                bool is_active) {
  for (SYNCDATASTORE& store : DataStores) {
    // Depends on SetDataStore_IsTaskDataStoreStatus having marked a store before; with none marked
    // nothing changes and the result is false.
    if (!store.IsTaskDataStore) continue;
    store.SetServerStoreName(server_uri);
    store.ClientURI = Cut(client_uri, kMaxStoreURILength);
    store.Active = store.SendServerData = is_active;
    return true;
  }
  return false;
}

bool CLIENTSESSION::LoadDataStore(SyncMessageClass message_class, std::string_view folder) {
  const SyncStoreIndex index = SyncMLServer_GetDataStoreIndex(message_class);
  if (index == SyncStoreIndex::None) return false;
  SYNCDATASTORE& store = Store(index);
  // Held over both the Loaded test and the load, so two threads cannot both find the store empty
  // and fill it.
  const std::lock_guard lock(store.Lock);
  if (store.Loaded) return false;
  store.Engine.Clear();
  // MovedInstancesOfStore is given ClientURI, so the client's database should be recorded before
  // the store is loaded.
  const SyncFolderLoad load{.Kind = SyncMLServer_GetStoreKind(message_class),
                            .Bodies = ItemBodies::Load,
                            .Moved = MovedInstancesOfStore(*this, message_class, store.ClientURI)};
  store.Engine.LoadFolder(Device(), folder, load);
  store.Loaded = true;
  return true;
}

// Built afresh on each call, so it follows a later login or device id. Only the copy is shortened;
// DeviceID keeps the full text.
DeviceIdentity CLIENTSESSION::Device() const { return {Postoffice, Mailbox, SyncMLServer_ShortenDeviceId(DeviceID)}; }

std::unique_ptr<StoreFolder> GetStoreIndex(const DeviceIdentity& device, std::string_view folder,
                                           SyncMessageClass message_class) {
  return StoreFolder_Open(device.Postoffice, device.Mailbox, folder, SyncMLServer_GetStoreKind(message_class));
}

bool SaveAndDiscardStoreIndex(std::unique_ptr<StoreFolder>& folder) {
  if (!folder) return false;
  const bool saved = folder->Close();
  // The folder is given up whether or not it was saved, and the caller's pointer is null
  // afterwards, so a second call returns false.
  folder.reset();
  return saved;
}

bool LoadDeviceDataFromDisk(CLIENTSESSION& session) {
  // Before a login the flag stays unset, so the call can be repeated and will load once mailbox
  // and post office are known.
  if (session.DeviceDataLoaded || session.Postoffice.empty() || session.Mailbox.empty()) return false;
  // Set before the load, so a later call does not load again until InitSyncData clears the flag.
  // True means that the load was started, not that a record was found.
  session.DeviceDataLoaded = true;
  DeviceDataMgr().LoadDeviceData(session);
  return true;
}

}  // namespace ombrelin
