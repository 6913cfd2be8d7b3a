#include "protocols/syncml/sessions/device_data.h"

#include <utility>

#include "foundation/debug_log.h"
#include "foundation/files.h"
#include "foundation/strings.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "protocols/syncml/sessions/client_session.h"
#include "protocols/syncml/sessions/device_info.h"
#include "protocols/syncml/sessions/message_nodes.h"
#include "protocols/syncml/stores/syncml_paths.h"

namespace ombrelin {
namespace {

// The order of the store groups in a record file, which are read back by position.
constexpr SyncStoreIndex kFileOrder[kSyncStoreCount] = {SyncStoreIndex::Calendar, SyncStoreIndex::Contacts,
                                                        SyncStoreIndex::Tasks, SyncStoreIndex::Notes};

bool NameAgrees(std::string_view name, SyncStoreIndex index) {
  switch (index) {
    case SyncStoreIndex::Contacts:
      return IsContactsDataStore(name);
    case SyncStoreIndex::Calendar:
      return IsCalendarDataStore(name);
    case SyncStoreIndex::Tasks:
      return IsTasksDataStore(name);
    case SyncStoreIndex::Notes:
      return IsNotesDataStore(name);
    default:
      return false;
  }
}

bool IsSlot(SyncStoreIndex index) { return index != SyncStoreIndex::None; }

std::string ElementXml(XmlNode element) {
  XmlWriter xml(XmlReader::Store);
  element.WriteTo(xml);
  return xml.Finish();
}

/// A number element of a record, or its default with the lines that say so.
std::int32_t RecordNumber(XmlNode device, std::string_view name, std::int32_t fallback, std::string_view kind) {
  if (const auto text = device.ChildText(name)) return ToInt(*text);
  DebugLogByLevel(3, "LoadDeviceData():: %sCould not locate index property: '%s'\n", kind, name);
  DebugLogByLevel(3, "Defaulting '%s' to %d\n", name, fallback);
  return fallback;
}

std::int32_t Flag(XmlNode devinf, std::string_view name) { return devinf.Child(name) ? 1 : 0; }

}  // namespace

SYNCML_DEVICEDATA_PACK::SYNCML_DEVICEDATA_PACK(DeviceIdentity device) { Init(std::move(device)); }

void SYNCML_DEVICEDATA_PACK::Init(DeviceIdentity device) {
  const std::lock_guard lock(lock_);
  Reset();
  device_ = std::move(device);
}

void SYNCML_DEVICEDATA_PACK::Reset() {
  const std::lock_guard lock(lock_);
  device_.DeviceId.clear();
  max_msg_size_ = support_number_of_changes_ = support_large_objs_ = utc_ = -1;
  devinf_loaded_ = false;
  devinf_xml_.reset();
  calendar_is_tasks_datastore_ = false;
  stores_ = {};
}

std::string SYNCML_DEVICEDATA_PACK::GetClientDeviceID() const {
  const std::lock_guard lock(lock_);
  return device_.DeviceId;
}

void SYNCML_DEVICEDATA_PACK::SetMaxMsgSize(std::int32_t size) {
  const std::lock_guard lock(lock_);
  max_msg_size_ = size;
}

std::int32_t SYNCML_DEVICEDATA_PACK::GetMaxMsgSize() const {
  const std::lock_guard lock(lock_);
  return max_msg_size_;
}

bool SYNCML_DEVICEDATA_PACK::SupportNumberOfChanges() const {
  const std::lock_guard lock(lock_);
  return support_number_of_changes_ == 1;
}

bool SYNCML_DEVICEDATA_PACK::SupportLargeObjs() const {
  const std::lock_guard lock(lock_);
  return support_large_objs_ == 1;
}

bool SYNCML_DEVICEDATA_PACK::CalendarIsTasksDatastore() const {
  const std::lock_guard lock(lock_);
  return calendar_is_tasks_datastore_;
}

void SYNCML_DEVICEDATA_PACK::SetCalendarIsTasksDatastore(bool carries_tasks) {
  const std::lock_guard lock(lock_);
  calendar_is_tasks_datastore_ = carries_tasks;
}

void SYNCML_DEVICEDATA_PACK::SetSource(SyncStoreIndex index, std::string_view client_uri) {
  const std::lock_guard lock(lock_);
  if (IsSlot(index)) stores_[static_cast<int>(index)].ClientStore = client_uri;
}

void SYNCML_DEVICEDATA_PACK::SetTarget(SyncStoreIndex index, std::string_view server_uri) {
  const std::lock_guard lock(lock_);
  if (IsSlot(index)) stores_[static_cast<int>(index)].Name = server_uri;
}

DEVICEDATASTORE SYNCML_DEVICEDATA_PACK::GetStore(SyncStoreIndex index) const {
  const std::lock_guard lock(lock_);
  return IsSlot(index) ? stores_[static_cast<int>(index)] : DEVICEDATASTORE{};
}

std::string SYNCML_DEVICEDATA_PACK::GetClientNextSync(SyncStoreIndex index) const { return GetStore(index).ClientNext; }

std::string SYNCML_DEVICEDATA_PACK::GetServerLastSync(SyncStoreIndex index) const { return GetStore(index).ServerLast; }

std::string SYNCML_DEVICEDATA_PACK::GetServerStoreLastMofified(SyncStoreIndex index) const {
  return IsSlot(index) ? GetStore(index).LastModified : "0";
}

bool SYNCML_DEVICEDATA_PACK::UpdateServerNextSyncAnchor(std::string_view store_name, SyncStoreIndex index,
                                                        std::string_view value) {
  const std::lock_guard lock(lock_);
  if (!NameAgrees(store_name, index)) return false;
  stores_[static_cast<int>(index)].ServerNext = value;
  return true;
}

bool SYNCML_DEVICEDATA_PACK::UpdateServerLastModified(std::string_view store_name, SyncStoreIndex index,
                                                      std::string_view value) {
  const std::lock_guard lock(lock_);
  if (!NameAgrees(store_name, index)) return false;
  stores_[static_cast<int>(index)].LastModified = value.empty() ? "0" : std::string(value);
  return true;
}

bool SYNCML_DEVICEDATA_PACK::UpdateClientSyncAnchors(const SYNCDATASTORE& store, SyncStoreIndex index) {
  const std::lock_guard lock(lock_);
  if (!IsSlot(index)) return false;
  DEVICEDATASTORE& group = stores_[static_cast<int>(index)];
  group.ClientLast = store.ClientLastAnchor.empty() ? store.ClientNextAnchor : store.ClientLastAnchor;
  group.ClientNext = store.ClientNextAnchor;
  return true;
}

bool SYNCML_DEVICEDATA_PACK::UpdateServerSyncAnchors(const SYNCDATASTORE& store, SyncStoreIndex index) {
  const std::lock_guard lock(lock_);
  if (!IsSlot(index)) return false;
  DEVICEDATASTORE& group = stores_[static_cast<int>(index)];
  group.ServerLast = store.ServerLastAnchor.empty() ? store.ServerNextAnchor : store.ServerLastAnchor;
  group.ServerNext = store.ServerNextAnchor;
  return true;
}

void SYNCML_DEVICEDATA_PACK::UpdateServerLastSyncAnchorWithNext(std::string_view store_name) {
  const std::lock_guard lock(lock_);
  const SyncStoreIndex index = SyncMLServer_GetDataStoreIndex(store_name);
  if (!IsSlot(index)) return;
  DEVICEDATASTORE& group = stores_[static_cast<int>(index)];
  group.ServerLast = group.ServerNext;
  if (index == SyncStoreIndex::Calendar && calendar_is_tasks_datastore_) {
    DEVICEDATASTORE& tasks = stores_[static_cast<int>(SyncStoreIndex::Tasks)];
    tasks.ServerLast = tasks.ServerNext;
  }
}

std::string SYNCML_DEVICEDATA_PACK::GetDevicePackAsString() const {
  const std::lock_guard lock(lock_);
  XmlWriter xml(XmlReader::Store);
  xml.Open("Device").Attribute("ID", device_.DeviceId);
  xml.Element("MaxMsgSize", max_msg_size_);
  xml.Element("SupportLargeObjs", support_large_objs_);
  xml.Element("SupportNumberOfChanges", support_number_of_changes_);
  xml.Element("UTC", utc_);
  xml.Element("CalendarIsTasksDatastore", calendar_is_tasks_datastore_ ? 1 : 0);
  for (SyncStoreIndex index : kFileOrder) {
    const DEVICEDATASTORE& group = stores_[static_cast<int>(index)];
    xml.Open("Datastore").Attribute("Name", group.Name);
    xml.Element("ClientStore", group.ClientStore).Element("ClientNext", group.ClientNext);
    xml.Element("ClientLast", group.ClientLast).Element("ServerNext", group.ServerNext);
    xml.Element("ServerLast", group.ServerLast).Element("LastModified", group.LastModified);
    xml.Close();
  }
  return xml.Finish();
}

void SYNCML_DEVICEDATA_PACK::InitData(XmlNode device_element) {
  const std::lock_guard lock(lock_);
  max_msg_size_ = RecordNumber(device_element, "MaxMsgSize", 0, "");
  support_large_objs_ = RecordNumber(device_element, "SupportLargeObjs", 0, "");
  support_number_of_changes_ = RecordNumber(device_element, "SupportNumberOfChanges", -1, "");
  utc_ = RecordNumber(device_element, "UTC", 0, "Error - ");
  calendar_is_tasks_datastore_ = RecordNumber(device_element, "CalendarIsTasksDatastore", 0, "Error - ") == 1;
  const std::vector<XmlNode> groups = device_element.Children("Datastore");
  for (std::size_t position = 0; position < groups.size() && position < std::size(kFileOrder); ++position) {
    const XmlNode group = groups[position];
    DEVICEDATASTORE& store = stores_[static_cast<int>(kFileOrder[position])];
    store.Name = group.Attribute("Name").value_or("");
    store.ClientStore = ChildString(group, "ClientStore");
    store.ClientNext = ChildString(group, "ClientNext");
    store.ClientLast = ChildString(group, "ClientLast");
    store.ServerNext = ChildString(group, "ServerNext");
    store.ServerLast = ChildString(group, "ServerLast");
    store.LastModified = std::to_string(ToInt64(ChildString(group, "LastModified")));
  }
}

void SYNCML_DEVICEDATA_PACK::InitFromNode(XmlNode devinf) {
  const std::lock_guard lock(lock_);
  support_number_of_changes_ = Flag(devinf, "SupportNumberOfChanges");
  support_large_objs_ = Flag(devinf, "SupportLargeObjs");
  utc_ = Flag(devinf, "UTC");
}

void SYNCML_DEVICEDATA_PACK::SetDevInfFromNode(XmlNode devinf) {
  const std::lock_guard lock(lock_);
  devinf_xml_ = ElementXml(devinf);
}

bool SYNCML_DEVICEDATA_PACK::InitFromDevInfFile() {
  const std::lock_guard lock(lock_);
  const std::string path = SyncMLServer_GetDevInfFilePath(device_.Postoffice, device_.Mailbox, device_.DeviceId);
  const auto text = path.empty() ? std::nullopt : GetFileContents(path);
  const auto document = text ? XmlDocument::Parse(*text) : std::nullopt;
  if (!document || document->Root().Name() != "DevInf" || !IsSyncMLDevInfo(document->Root())) return false;
  InitFromNode(document->Root());
  return true;
}

void SYNCML_DEVICEDATA_PACK::LoadDevInfFromDisk() {
  const std::lock_guard lock(lock_);
  devinf_loaded_ = false;
  devinf_xml_.reset();
  const std::string path = SyncMLServer_GetDevInfFilePath(device_.Postoffice, device_.Mailbox, device_.DeviceId);
  const auto text = path.empty() ? std::nullopt : GetFileContents(path);
  const auto document = text ? XmlDocument::Parse(*text) : std::nullopt;
  if (!document) return;
  devinf_xml_ = ElementXml(document->Root());
  devinf_loaded_ = true;
}

std::string SYNCML_DEVICEDATA_PACK::GetDevInf() {
  const std::lock_guard lock(lock_);
  if (!devinf_loaded_) LoadDevInfFromDisk();
  return devinf_xml_.value_or("");
}

SYNCML_DEVICEDATA_MANAGER::Key SYNCML_DEVICEDATA_MANAGER::KeyOf(const DeviceIdentity& device) {
  return {device.Postoffice, device.Mailbox, device.DeviceId};
}

std::shared_ptr<SYNCML_DEVICEDATA_PACK> SYNCML_DEVICEDATA_MANAGER::GetSyncMLDeviceDataPack(
    const DeviceIdentity& device) {
  const std::lock_guard lock(mutex_);
  if (device.DeviceId.empty()) return nullptr;
  const auto found = records_.find(KeyOf(device));
  return found == records_.end() ? nullptr : found->second;
}

std::shared_ptr<SYNCML_DEVICEDATA_PACK> SYNCML_DEVICEDATA_MANAGER::GetOrCreate(const DeviceIdentity& device) {
  const std::lock_guard lock(mutex_);
  if (auto record = GetSyncMLDeviceDataPack(device)) return record;
  if (device.DeviceId.empty() || device.Mailbox.empty()) return nullptr;
  auto record = std::make_shared<SYNCML_DEVICEDATA_PACK>(device);
  record->InitFromDevInfFile();
  AddSyncMLDeviceDataPack(record);
  return record;
}

int SYNCML_DEVICEDATA_MANAGER::AddSyncMLDeviceDataPack(std::shared_ptr<SYNCML_DEVICEDATA_PACK> record) {
  const std::lock_guard lock(mutex_);
  return records_.emplace(KeyOf(record->GetDevice()), record).second ? 1 : 2;
}

bool SYNCML_DEVICEDATA_MANAGER::SyncMLDeviceDataPackExists(const DeviceIdentity& device) {
  return GetSyncMLDeviceDataPack(device) != nullptr;
}

std::string SYNCML_DEVICEDATA_MANAGER::GetDevInfoAsXML(const DeviceIdentity& device) {
  const auto record = GetSyncMLDeviceDataPack(device);
  return record ? record->GetDevInf() : std::string();
}

void SYNCML_DEVICEDATA_MANAGER::ResetDeviceData(const DeviceIdentity& device) {
  if (const auto record = GetSyncMLDeviceDataPack(device)) record->Init(device);
}

int SYNCML_DEVICEDATA_MANAGER::AddDeviceData(const DeviceIdentity& device, XmlNode device_element) {
  const std::lock_guard lock(mutex_);
  auto record = GetSyncMLDeviceDataPack(device);
  if (!record) record = std::make_shared<SYNCML_DEVICEDATA_PACK>(device);
  record->InitData(device_element);
  const int added = AddSyncMLDeviceDataPack(record);
  record->LoadDevInfFromDisk();
  return added;
}

bool SYNCML_DEVICEDATA_MANAGER::UpdateSyncAnchors(const SYNCDATASTORE& store, SYNCML_DEVICEDATA_PACK* record,
                                                  SyncStoreIndex index) {
  if (!record) return false;
  record->UpdateClientSyncAnchors(store, index);
  record->UpdateServerSyncAnchors(store, index);
  record->UpdateServerLastModified(SyncMLServer_GetServerDataStoreName(index), index, store.FolderStamp);
  return true;
}

bool SYNCML_DEVICEDATA_MANAGER::ProcessLegacyDeviceData(const DeviceIdentity& device, std::string_view path) {
  const std::string legacy = JoinPath(SyncMLServer_GetRootPath(), "SyncMLDevices.xml");
  const auto text = FileExists(legacy) ? GetFileContents(legacy) : std::nullopt;
  const auto document = text ? XmlDocument::Parse(*text) : std::nullopt;
  if (!document) return false;
  XmlNode last;
  for (const XmlNode element : document->Root().Children("Device")) {
    if (element.Attribute("ID").value_or("") != device.DeviceId) continue;
    AddDeviceData(device, element);
    last = element;
  }
  if (!last) return false;
  // The device's record moves into the mailbox's own file, which is read from then on.
  XmlWriter record(XmlReader::Store);
  last.WriteTo(record);
  CreateDirectories(GetParentFromPath(path));
  if (!SetFileContents(path, Concat("<Devices>", record.Finish(), "</Devices>\r\n"))) {
    DebugLog("FAILED to open file for writing: '%s'\n", path);
    return false;
  }
  DebugLogByLevel(3, "Device Data written to file: '%s'\n", path);
  return true;
}

bool SYNCML_DEVICEDATA_MANAGER::LoadDeviceData(CLIENTSESSION& session) {
  std::unique_lock lock(mutex_);
  DebugMessageByLevel(3, "START Loading Device Data from disk...\n");
  const DeviceIdentity device = session.Device();
  const std::string path = SyncMLServer_GetDataFilePath(device.Postoffice, device.Mailbox, device.DeviceId);
  int found = 0;
  if (!path.empty() && FileExists(path)) {
    const auto text = GetFileContents(path);
    const auto document = text ? XmlDocument::Parse(*text) : std::nullopt;
    if (!document) return false;
    for (const XmlNode element : document->Root().Children("Device")) {
      if (element.Attribute("ID").value_or("") != device.DeviceId) continue;
      AddDeviceData(device, element);
      ++found;
    }
  } else if (!path.empty() && ProcessLegacyDeviceData(device, path)) {
    ++found;
  }
  if (found > 0) {
    DebugMessageByLevel(3, "Cached Device Data found on disk and loaded!\n");
    DevInfCap query(device.DeviceId);
    if (query.BindDevInf(GetDevInfoAsXML(device))) session.DevInfRequested = true;
  } else {
    DebugLogByLevel(3,
                    "Could not load any sync cache data for the client device ('%s') from file. Resetting to default "
                    "values...\n",
                    device.DeviceId);
    // A session's stores are locked before the records, as a response locks them, never after.
    lock.unlock();
    session.ResetSyncData();
    ResetDeviceData(device);
    session.DevInfRequested = false;
    DebugLogByLevel(3, "Sync cache data reset to default values for client device with ID: '%s'\n", device.DeviceId);
    DebugMessageByLevel(3, "No cached Device Data was found on disk\n");
  }
  DebugMessageByLevel(3, "FINISH Loading Device Data from disk.\n");
  return true;
}

bool SYNCML_DEVICEDATA_MANAGER::SaveDeviceData(CLIENTSESSION& session) {
  const std::lock_guard lock(mutex_);
  DebugMessageByLevel(3, "START Saving Device Data to disk...\n");
  const DeviceIdentity device = session.Device();
  const auto record = GetSyncMLDeviceDataPack(device);
  const std::string path = SyncMLServer_GetDataFilePath(device.Postoffice, device.Mailbox, device.DeviceId);
  if (!record || path.empty()) return false;
  CreateDirectories(GetParentFromPath(path));
  const bool written = SetFileContents(path, Concat("<Devices>", record->GetDevicePackAsString(), "</Devices>\r\n"));
  if (written) {
    DebugLogByLevel(3, "Device Data written to file: '%s'\n", path);
  } else {
    DebugLog("FAILED to open file for writing: '%s'\n", path);
  }
  DebugMessageByLevel(3, "FINISH Saving Device Data to disk.\n");
  return written;
}

void SYNCML_DEVICEDATA_MANAGER::Clear() {
  const std::lock_guard lock(mutex_);
  records_.clear();
}

SYNCML_DEVICEDATA_MANAGER& DeviceDataMgr() {
  static SYNCML_DEVICEDATA_MANAGER manager;
  return manager;
}

bool SyncMLServer_SetDeviceDataStoreNames(const DeviceIdentity& device, SyncStoreIndex index,
                                          std::string_view client_uri, std::string_view server_uri) {
  const auto record = DeviceDataMgr().GetSyncMLDeviceDataPack(device);
  if (!record || index == SyncStoreIndex::None) return false;
  if (index == SyncStoreIndex::Notes) return true;
  record->SetSource(index, client_uri);
  record->SetTarget(index, server_uri);
  return true;
}

}  // namespace ombrelin
