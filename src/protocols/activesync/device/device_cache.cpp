#include "protocols/activesync/device/device_cache.h"

#include <algorithm>

#include "foundation/dates.h"
#include "foundation/debug_log.h"
#include "foundation/errors.h"
#include "foundation/files.h"
#include "foundation/strings.h"
#include "protocols/activesync/activesync_settings.h"
#include "sync/save_set_paths.h"

namespace ombrelin {
namespace {

constexpr std::string_view kSync = "Sync";
constexpr std::string_view kOptions = "Options";
constexpr std::string_view kLastReturnedFolderSyncKey = "LastReturnedFolderSyncKey";
constexpr std::string_view kRemoteWipe = "RemoteWipe";
constexpr int kTraceLevel = 10;

XmlDocument CopyWithout(XmlNode element, std::string_view child_name) {
  XmlDocument copy(element.Name());
  for (const XmlNode child : element.Children()) {
    if (child.Name() != child_name) copy.Root().AppendCopy(child);
  }
  return copy;
}

// The mark is never off the disk, not even for a moment.
bool DeleteAllButMark(std::string_view document_path, XmlNode mark) {
  const std::string_view directory = GetParentFromPath(document_path);
  const XmlDocument rest(mark.Parent().Name());
  rest.Root().AppendCopy(mark);
  bool deleted = SaveStateDocument(rest, document_path);
  for (const std::string& name : ListNames(directory).value_or({})) {
    if (EqualsNoCase(name, kStateDocumentName)) continue;
    deleted &= FileManagement::deleteFile(JoinPath(directory, name), FileManagement::Recursive::Yes);
  }
  return deleted;
}

}  // namespace

DeviceCache::DeviceCache(DeviceIdentity identity)
    : StatefulCache(std::move(identity), std::make_shared<std::recursive_mutex>()) {
  setStateDocumentPath(getStateDocumentPath(Identity()));
}

void DeviceCache::LoadState() {
  if (const auto sync = getState(kSync)) request_.ApplyRequest(sync->Root());
  if (const auto options = getState(kOptions)) options_.ApplyOptions(options->Root());
}

void DeviceCache::resetMemoryState() { request_ = {}; }

// A collection that clients before 12.1 name by its class alone has no id, and shares the device's document.
CollectionPaths DeviceCache::CollectionDocumentPath(std::string_view collection_id,
                                                    const CollectionResolver& resolver) const {
  const auto folder = collection_id.empty() ? std::string() : resolver.FolderOfCollection(collection_id);
  if (!folder) return {};
  return {.Document = getStateDocumentPath(Identity(), *folder),
          .SaveSet = GetSaveSetDirectoryAndFilePath({}, Identity(), *folder)};
}

void DeviceCache::PlaceCollection(SyncCollection& collection, CollectionPaths paths) {
  collection.setStateDocumentPath(std::move(paths.Document));
  collection.save_set_path_ = std::move(paths.SaveSet);
}

std::shared_ptr<SyncCollection> DeviceCache::FindCollection(std::string_view collection_id) const {
  const auto found = collections_.find(collection_id);
  return found == collections_.end() ? nullptr : found->second;
}

SyncCollection& DeviceCache::LoadSyncCollection(const std::string& collection_id) {
  std::shared_ptr<SyncCollection>& collection = collections_[collection_id];
  if (!collection) {
    collection = std::make_shared<SyncCollection>(Identity(), mutex_, collection_id);
    collection->remembered_ = true;
  }
  return *collection;
}

std::optional<SyncRequest> DeviceCache::ApplySyncRequest(XmlNode sync, const CollectionResolver& resolver) {
  struct NamedCollection {
    XmlNode Element;
    std::string Id;
    CollectionPaths Paths;
  };
  return Reported([&]() -> std::optional<SyncRequest> {
    std::vector<NamedCollection> named;
    for (const XmlNode element : sync.Child("Collections").Children("Collection")) {
      const std::string id = element.ChildText("CollectionId").value_or("");
      named.push_back({element, id, CollectionDocumentPath(id, resolver)});
    }

    const StateLock lock = LockState();
    const bool has_collections = request_.ApplyRequest(sync);
    for (auto& [element, id, paths] : named) {
      SyncCollection& collection = LoadSyncCollection(id);
      PlaceCollection(collection, std::move(paths));
      collection.ApplyRequest(element);
    }
    updateState(CopyWithout(sync, "Collections").Root());
    return has_collections ? std::optional(request_) : std::nullopt;
  });
}

SyncRequest DeviceCache::GetSyncRequest() {
  const StateLock lock = LockState();
  return request_;
}

std::shared_ptr<SyncCollection> DeviceCache::LocateCollection(std::string_view collection_id,
                                                              const CollectionResolver& resolver) {
  auto paths = CollectionDocumentPath(collection_id, resolver);
  const StateLock lock(*mutex_);
  auto collection = FindCollection(collection_id);
  if (!collection) collection = std::make_shared<SyncCollection>(Identity(), mutex_, std::string(collection_id));
  PlaceCollection(*collection, std::move(paths));
  return collection;
}

std::shared_ptr<SyncCollection> DeviceCache::GetCollection(std::string_view collection_id,
                                                           const CollectionResolver& resolver) {
  auto collection = LocateCollection(collection_id, resolver);
  if (!collection->remembered_) WriteDebugger("DeviceCache::GetCollection empty collection\n");
  return collection;
}

void DeviceCache::ForEachCollection(const std::function<void(SyncCollection&)>& visit) {
  const StateLock lock(*mutex_);
  for (const auto& [id, collection] : collections_) visit(*collection);
}

std::string DeviceCache::getLastChangeSyncKey(std::string_view collection_id, const CollectionResolver& resolver) {
  return LocateCollection(collection_id, resolver)->getLastChangeSyncKey();
}

bool DeviceCache::RecentSyncRequest(std::span<const std::string> collection_ids) {
  const int window = AS_RecentSyncRequestWindow();
  const StateLock lock(*mutex_);
  return window > 0 && std::ranges::any_of(collection_ids, [&](const std::string& id) {
           const auto collection = FindCollection(id);
           return collection && collection->WasSyncedWithin(window);
         });
}

void DeviceCache::RecordSyncRequest(std::span<const std::string> collection_ids) {
  const StateLock lock(*mutex_);
  for (const std::string& id : collection_ids) {
    if (const auto collection = FindCollection(id)) collection->last_sync_time_ = TQ_TimeStamp();
  }
}

void DeviceCache::ApplyOptions(XmlNode context) {
  const XmlNode options = context.Select(".//Options");
  if (!options) return;
  const StateLock lock = LockState();
  options_.ApplyOptions(options);
  updateState(CopyWithout(options, "Password").Root());
}

DeviceOptions DeviceCache::GetDeviceOptions(std::string_view collection_id) {
  const StateLock lock = LockState();
  if (collection_id.empty()) return options_;
  const auto collection = FindCollection(collection_id);
  return collection ? collection->Request().Options : DeviceOptions();
}

std::string DeviceCache::getLastReturnedFolderSyncKey() {
  const StateLock lock = LockState();
  return getStateText(kLastReturnedFolderSyncKey);
}

void DeviceCache::setLastReturnedFolderSyncKey(std::string_view key) {
  const StateLock lock = LockState();
  updateState(kLastReturnedFolderSyncKey, key);
}

std::vector<FolderMonitor> DeviceCache::getCachedPingFolders() {
  const StateLock lock(*mutex_);
  DebugLogByLevel(kTraceLevel, "DeviceCache::getCachedPingFolders %d folders\n", ping_folders_.size());
  return ping_folders_;
}

void DeviceCache::setChangedPingFolders(std::vector<FolderMonitor> folders) {
  const StateLock lock(*mutex_);
  DebugLogByLevel(kTraceLevel, "DeviceCache::setChangedPingFolders %d folders\n", folders.size());
  ping_folders_ = std::move(folders);
}

bool DeviceCache::SaveState() {
  last_used_ = TickCount();
  return Guarded(false, [&] {
    const StateLock lock(*mutex_);
    bool saved = SaveChangedStates();
    for (const auto& [id, collection] : collections_) saved &= collection->SaveState();
    return saved;
  });
}

bool DeviceCache::DeleteEntireCache(RemoteWipeMark mark) {
  const StateLock lock(*mutex_);
  ForgetState();
  for (const auto& [id, collection] : collections_) collection->ForgetState();

  const auto& path = StateDocumentPath();
  if (!path) return true;
  const auto document = mark == RemoteWipeMark::Keep ? getStateDocument(*path) : std::nullopt;
  if (const XmlNode kept = document ? document->Root().Child(kRemoteWipe) : XmlNode()) {
    return DeleteAllButMark(*path, kept);
  }
  return FileManagement::deleteFile(GetParentFromPath(*path), FileManagement::Recursive::Yes);
}

// The administration tools write the mark at any time, so it is always read from the disk.
bool DeviceCache::UpdateRemoteWipeMark(const std::function<std::string(std::string)>& new_text) {
  const StateLock lock(*mutex_);
  const auto& path = StateDocumentPath();
  const auto document = path ? getStateDocument(*path) : std::nullopt;
  XmlNode mark = document ? document->Select("State/RemoteWipe") : XmlNode();
  if (!mark) return false;
  if (const std::string text = new_text(mark.Text()); text != mark.Text()) {
    mark.SetText(text);
    // The order stands whether or not its progress could be recorded.
    static_cast<void>(SaveStateDocument(*document, *path));
  }
  return true;
}

DeviceConnection::DeviceConnection(DeviceCache& device) : device_(device) {
  const int limit = AS_DeviceConnectionLimit();
  allowed_ = ++device_.connection_count_ <= limit || limit == 0;
}

DeviceConnection::~DeviceConnection() {
  if (allowed_) device_.SaveState();
  --device_.connection_count_;
}

}  // namespace ombrelin
