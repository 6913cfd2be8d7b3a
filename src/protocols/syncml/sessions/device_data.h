// What the server remembers of a client device between syncs: how far each store was synchronised, the client's
// databases, and what its device information said. One record for each device of each mailbox, shared by the
// device's sessions and stored as a small XML file among the mailbox's device files (see
// docs/formats/syncml-devices.md). Records are made and read only for a session that has logged in.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "foundation/xml_document.h"
#include "protocols/syncml/stores/data_stores.h"
#include "sync/state_paths.h"

namespace ombrelin {

class CLIENTSESSION;
class SYNCDATASTORE;

/// How far one store of a device was synchronised.
struct DEVICEDATASTORE {
  std::string ClientStore;  ///< the client's database URI
  std::string Name;         ///< the server store name that the client addressed, such as "cal"
  std::string ClientNext;
  std::string ClientLast;
  std::string ServerNext;
  std::string ServerLast;
  std::string LastModified = "0";  ///< the folder's change stamp at the end of the store's last sync
};

/// Any thread may call; each operation holds the record's lock throughout.
class SYNCML_DEVICEDATA_PACK {
 public:
  explicit SYNCML_DEVICEDATA_PACK(DeviceIdentity device);

  void Init(DeviceIdentity device);
  /// Every field back to unknown or empty.
  void Reset();

  const DeviceIdentity& GetDevice() const { return device_; }
  std::string GetClientDeviceID() const;

  void SetMaxMsgSize(std::int32_t size);
  std::int32_t GetMaxMsgSize() const;
  bool SupportNumberOfChanges() const;
  bool SupportLargeObjs() const;
  bool CalendarIsTasksDatastore() const;
  void SetCalendarIsTasksDatastore(bool carries_tasks);

  void SetSource(SyncStoreIndex index, std::string_view client_uri);
  void SetTarget(SyncStoreIndex index, std::string_view server_uri);

  /// A copy of a store's group; an empty one for `None`.
  DEVICEDATASTORE GetStore(SyncStoreIndex index) const;
  std::string GetClientNextSync(SyncStoreIndex index) const;
  std::string GetServerLastSync(SyncStoreIndex index) const;
  std::string GetServerStoreLastMofified(SyncStoreIndex index) const;

  /// Each acts only when the name and the index agree (contacts with 0, calendar with 1...); true when it did.
  bool UpdateServerNextSyncAnchor(std::string_view store_name, SyncStoreIndex index, std::string_view value);
  bool UpdateServerLastModified(std::string_view store_name, SyncStoreIndex index, std::string_view value);
  bool UpdateClientSyncAnchors(const SYNCDATASTORE& store, SyncStoreIndex index);
  bool UpdateServerSyncAnchors(const SYNCDATASTORE& store, SyncStoreIndex index);

  /// The named store's server Last anchor becomes its Next: the client has what was sent. A calendar whose device
  /// carries its tasks there moves the tasks store's too.
  void UpdateServerLastSyncAnchorWithNext(std::string_view store_name);

  /// The record as a `Device` element, with every text escaped.
  std::string GetDevicePackAsString() const;

  /// Fills the record from a `Device` element of its file. Its `Datastore` children are taken by position.
  void InitData(XmlNode device_element);

  /// The three capability flags from a `DevInf` element.
  void InitFromNode(XmlNode devinf);
  /// Keeps the element's text as the device's information.
  void SetDevInfFromNode(XmlNode devinf);
  /// Reads the device-information file of the device. False when there is none.
  bool InitFromDevInfFile();
  void LoadDevInfFromDisk();
  /// The device's information document; empty when it has none.
  std::string GetDevInf();

 private:
  mutable std::recursive_mutex lock_;
  DeviceIdentity device_;
  std::int32_t max_msg_size_ = -1;
  std::int32_t support_number_of_changes_ = -1;
  std::int32_t support_large_objs_ = -1;
  std::int32_t utc_ = -1;
  bool devinf_loaded_ = false;
  std::optional<std::string> devinf_xml_;
  bool calendar_is_tasks_datastore_ = false;
  std::array<DEVICEDATASTORE, kSyncStoreCount> stores_;  ///< by the session's store index
};

/// The process's records, by mailbox and device. Any thread may call.
class SYNCML_DEVICEDATA_MANAGER {
 public:
  /// Null for an unknown device or an empty id.
  std::shared_ptr<SYNCML_DEVICEDATA_PACK> GetSyncMLDeviceDataPack(const DeviceIdentity& device);
  /// The record, made from the device's information file when there is none yet.
  std::shared_ptr<SYNCML_DEVICEDATA_PACK> GetOrCreate(const DeviceIdentity& device);
  /// 1 when inserted, 2 when the device had one already (nothing changed).
  int AddSyncMLDeviceDataPack(std::shared_ptr<SYNCML_DEVICEDATA_PACK> record);
  bool SyncMLDeviceDataPackExists(const DeviceIdentity& device);

  /// The device's information document; empty without a record.
  std::string GetDevInfoAsXML(const DeviceIdentity& device);
  void ResetDeviceData(const DeviceIdentity& device);
  /// Fills the device's record (made when missing) from a `Device` element; the result of the add.
  int AddDeviceData(const DeviceIdentity& device, XmlNode device_element);

  /// Moves a session store's anchors and folder stamp into the record. False without a record.
  bool UpdateSyncAnchors(const SYNCDATASTORE& store, SYNCML_DEVICEDATA_PACK* record, SyncStoreIndex index);

  /// Reads the session's device file into its record; resets the session's sync state when there is none. False when
  /// the file does not parse.
  bool LoadDeviceData(CLIENTSESSION& session);
  /// Writes the session's record to its device file.
  bool SaveDeviceData(CLIENTSESSION& session);

  /// Forgets every record. No request may be running.
  void Clear();

 private:
  using Key = std::tuple<std::string, std::string, std::string>;
  static Key KeyOf(const DeviceIdentity& device);

  /// Takes the device's record from the file that older servers kept for all devices, and writes it to the device's
  /// own file at `path`. False when that file holds none or it could not be written.
  bool ProcessLegacyDeviceData(const DeviceIdentity& device, std::string_view path);

  std::recursive_mutex mutex_;
  std::map<Key, std::shared_ptr<SYNCML_DEVICEDATA_PACK>> records_;
};

SYNCML_DEVICEDATA_MANAGER& DeviceDataMgr();

/// Records the client's database and the store name for contacts, calendar and tasks. False without a record.
bool SyncMLServer_SetDeviceDataStoreNames(const DeviceIdentity& device, SyncStoreIndex index,
                                          std::string_view client_uri, std::string_view server_uri);

}  // namespace ombrelin
