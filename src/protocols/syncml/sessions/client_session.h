// A SyncML session: what lasts from one message of a device's session to the next. The session map shares it
// between requests; a client sends the next message only after the answer to the previous one, so apart from each
// store's `Lock` nothing here is guarded.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "http/request_record.h"
#include "protocols/syncml/sessions/message_header.h"
#include "protocols/syncml/sessions/session_response.h"
#include "protocols/syncml/stores/data_stores.h"
#include "sync/sync_engine.h"

namespace ombrelin {

class StoreFolder;

/// Anchors are cut to this length.
inline constexpr std::size_t kMaxAnchorLength = 512;
/// Store URIs are cut to this length.
inline constexpr std::size_t kMaxStoreURILength = 64;

/// A session that has seen no request for this long is forgotten, and its key starts afresh.
inline constexpr std::int64_t kSessionIdleSeconds = 30 * 60;

/// One of a session's four data stores.
class SYNCDATASTORE {
 public:
  SYNCDATASTORE();

  std::mutex Lock;  ///< guards `Engine` and the flags while changes are collected or sent

  std::string ClientURI;  ///< the client's database for this store, from its alert
  std::string ServerURI;  ///< "card", "cal", "task" or "note"
  bool Active = false;
  bool TwoWay = false;
  bool SendServerData = false;
  bool RefreshAllClientData = false;  ///< refresh from the server: every item goes to the client
  bool RefreshAllServerData = false;  ///< refresh from the client: the server's items are replaced
  bool IsTaskDataStore = false;       ///< the client's database in this slot carries tasks
  bool NumberOfChangesSent = false;
  std::string ClientNextAnchor;
  std::string ClientLastAnchor;
  std::string ServerNextAnchor;
  std::string ServerLastAnchor;
  std::string FolderStamp;  ///< the folder's change stamp after the client's changes
  bool StoreChanged = false;
  bool SlowSync = false;  ///< the client holds nothing the server can trust: all it does not name is sent
  /// The server ids of the items that the client added, replaced or deleted in this sync, which are not sent back.
  std::set<std::string, std::less<>> ClientChanged;
  SYNC_Engine Engine;
  std::int64_t LastChangeTime = 0;
  bool Loaded = false;
  std::string ContentType;  ///< what items are sent to the client as
  std::string ContentTypeVersion;
  SyncMessageClass MessageClass = SyncMessageClass::None;

  /// Clears the anchors and flags.
  void Init();
  void ReleaseSyncData();
  void ResetSyncAnchors();
  void SetServerStoreName(std::string_view name);

  /// The client's preferred receive type (and version) for this store, from its device information; the defaults
  /// stay when it gives none. True when the client's value was taken.
  bool SetSupportedContentType(CLIENTSESSION& session, const SYNCHEADERINFO& info, XmlDocument& response,
                               RESPONSE_HEADER& header);
  bool SetSupportedContentTypeVersion(CLIENTSESSION& session, const SYNCHEADERINFO& info, XmlDocument& response,
                                      RESPONSE_HEADER& header);

  /// Appends this store's `Sync` of server changes. False without anything to send.
  bool PrepareSyncResponse(CLIENTSESSION& session, SyncStoreIndex index, const SYNCHEADERINFO& info,
                           XmlDocument& response, RESPONSE_HEADER& header);
};

class CLIENTSESSION {
 public:
  CLIENTSESSION();
  ~CLIENTSESSION();
  CLIENTSESSION(const CLIENTSESSION&) = delete;
  CLIENTSESSION& operator=(const CLIENTSESSION&) = delete;

  std::string Mailbox;  ///< empty until a login succeeds
  std::string Postoffice;
  std::string DeviceID;     ///< the client's `Source/LocURI`
  std::string DeviceName;   ///< its `Source/LocName`
  std::string ContentType;  ///< the request's Content-Type, which the response takes
  std::string DataFormat;   ///< "xml" or "wbxml"
  std::string DevInfType;   ///< of the client's device-information `Put`
  std::string DevInfURI;
  SyncMLAuth AuthResult = SyncMLAuth::Invalid;
  bool ChallengeSent = false;
  ClientFamily ClientKind = ClientFamily::Unknown;
  bool ClientChunkPending = false;
  bool ChunkBufferActive = false;
  std::optional<std::string> ChunkBuffer;  ///< the buffered command with the chunks so far
  bool ContinueServerSync = false;         ///< the client sent alert 222: keep the send cursors
  SESSION_RESPONSE Response;
  std::array<SYNCDATASTORE, kSyncStoreCount> DataStores;
  bool DevInfRequested = false;
  bool InUse = false;
  bool ServerSendPhase = false;
  bool AlertsChecked = false;
  bool SlowSyncRequired = false;
  bool ServerChangesPending = false;
  bool ClientRefreshDone = false;  ///< the stores that the client refreshes were emptied, once in the session
  bool ServerDevInfSent = false;
  bool TextAnchors = false;  ///< the client's anchors are dates and times
  bool DeviceDataLoaded = false;
  std::int64_t CreatedTime = 0;     ///< seconds since 1970
  std::int64_t LastChangeTime = 0;  ///< when server changes were last found
  std::int64_t LastUsedTime = 0;    ///< when a request last worked on it, for the idle expiry

  SYNCDATASTORE& Store(SyncStoreIndex index) { return DataStores[static_cast<int>(index)]; }

  /// Prepares for a sync: clears the protocol flags, the send budget and the stores.
  void InitSyncData();
  void InitDataStores();
  /// Empties the four engines.
  void ResetSyncData();
  void ResetSyncAnchors();

  /// The store whose client URI is `client_uri` (in any case), the first of four; null for none.
  SYNCDATASTORE* FindStoreByClientURI(std::string_view client_uri);

  // Each works on the store found by its client URI: a setter is false, and changes nothing, when none matched.
  bool SetDataStore_ClientNextSyncAnchor(std::string_view client_uri, std::string_view anchor);
  bool SetDataStore_ClientLastSyncAnchor(std::string_view client_uri, std::string_view anchor);
  std::optional<std::string> GetDataStore_ClientNextSyncAnchor(std::string_view client_uri);
  bool SetDataStore_ActiveStatus(std::string_view client_uri, bool active);
  bool SetDataStore_TwoWayStatus(std::string_view client_uri, bool two_way);
  bool SetDataStore_SendServerDataStatus(std::string_view client_uri, bool send);
  bool SetDataStore_RefreshAllServerDataStatus(std::string_view client_uri, bool refresh);
  bool GetDataStore_RefreshAllServerDataStatus(std::string_view client_uri);
  bool SetDataStore_RefreshAllClientDataStatus(std::string_view client_uri, bool refresh);
  bool GetDataStore_RefreshAllClientDataStatus(std::string_view client_uri);
  bool SetDataStore_IsTaskDataStoreStatus(std::string_view client_uri, bool is_task);

  /// The store whose server URI is the name.
  bool SetDataStore_ServerNextSyncAnchor(std::string_view store_name, std::string_view anchor);

  /// Records the client's database for the store that `server_uri` names. False when it names none.
  bool SetDataStore_LocationURI(std::string_view server_uri, std::string_view client_uri);

  /// The first store marked as carrying tasks takes the URIs, and is made active and sending, or not.
  bool SetDataStore_TaskSyncStatus(std::string_view server_uri, std::string_view client_uri, bool is_active);

  /// Loads the store of the class into its engine, unless it holds it already. True when loaded now.
  bool LoadDataStore(SyncMessageClass message_class, std::string_view folder);

  /// The device as its records, save sets and files know it: the session's mailbox and its device id, shortened
  /// when too long for a file name.
  DeviceIdentity Device() const;
};

/// Loads the device's record once in a session, when the session has a mailbox. True when loaded now.
bool LoadDeviceDataFromDisk(CLIENTSESSION& session);

/// Opens one of the mailbox's store folders as the class's kind; null when it cannot be opened.
std::unique_ptr<StoreFolder> GetStoreIndex(const DeviceIdentity& device, std::string_view folder,
                                           SyncMessageClass message_class);

/// Saves and closes a folder that `GetStoreIndex` opened. False for none, or when it could not be saved.
bool SaveAndDiscardStoreIndex(std::unique_ptr<StoreFolder>& folder);

}  // namespace ombrelin
