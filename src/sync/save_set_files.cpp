// The half of an item list that reads and writes save sets (see docs/formats/save-sets.md).
#include <algorithm>
#include <vector>

#include "foundation/files.h"
#include "foundation/item_ids.h"
#include "foundation/strings.h"
#include "foundation/xml_document.h"
#include "sync/folder_item_list.h"

namespace ombrelin {
namespace {

constexpr std::string_view kRootName = "FolderItems";
constexpr std::string_view kNoXmlLibrary =
    "Tessaroute Folder Sync Library is not compatible with the version of XML installed on this computer";

bool IsMissing(std::string_view path) { return GetFileInfo(path).NotFound(); }

constexpr std::string_view kSyncKey = "SyncKey";
// Names the writing of the main file, and is carried by each supplement written over it: a supplement that names
// another was left behind by a write that ended before it could delete it, and holds nothing of the list.
constexpr std::string_view kGeneration = "Generation";

// A supplement of changes grows to this many entries before the next one is begun: each change rewrites the last
// supplement, so this bounds its cost, while the number of files stays a small share of the entries.
constexpr size_t kSupplementEntries = 256;

struct SaveSetFile {
  std::string SyncKey;
  std::string Generation;
  std::vector<FOLDERSYNCITEMTYPE> Entries;
};

std::optional<SaveSetFile> ReadEntries(std::string_view path) {
  const std::optional<XmlDocument> document = DOMLoad(path, kNoXmlLibrary);
  if (!document || document->Root().Name() != kRootName) return std::nullopt;
  SaveSetFile file;
  if (const auto key = document->Root().Attribute(kSyncKey)) file.SyncKey = *key;
  if (const auto generation = document->Root().Attribute(kGeneration)) file.Generation = *generation;
  for (const XmlNode item : document->Root().Children("Item")) {
    const std::optional<std::string_view> id = item.Attribute("ID");
    if (!id) continue;
    file.Entries.push_back({.ID = std::string(*id),
                            .UID = item.Child("UID").Text(),
                            .ClientID = item.Child("ClientItemID").Text(),
                            .ModifiedDate = static_cast<std::uint32_t>(ToInt64(item.Child("LastModifiedDate").Text())),
                            .State = SyncItemState::FromSaveSet});
  }
  return file;
}

bool WriteEntries(std::string_view path, const FOLDERITEMLISTTYPE::ItemMap& items, std::string_view key,
                  std::string_view generation) {
  XmlWriter xml(XmlReader::Store);
  xml.Open(kRootName);
  if (!key.empty()) xml.Attribute(kSyncKey, key);
  if (!generation.empty()) xml.Attribute(kGeneration, generation);
  for (const auto& [id, item] : items) {
    xml.Open("Item").Attribute("ID", id).CDataElement("UID", item.UID);
    xml.CDataElement("LastModifiedDate", std::to_string(static_cast<std::int32_t>(item.ModifiedDate)));
    xml.CDataElement("ClientItemID", item.ClientID).Close();
  }
  return FileManagement::tryWriteFile(path, xml.Finish());
}

std::string_view FolderOfKind(StoreKind kind) {
  switch (kind) {
    case StoreKind::Contacts:
      return "Contacts";
    case StoreKind::Calendar:
      return "Calendar";
    case StoreKind::Tasks:
      return "Tasks";
    default:
      return {};
  }
}

}  // namespace

SaveSetLoad FOLDERITEMLISTTYPE::LoadFromSaveSet(const DeviceIdentity& device, std::string_view folder) {
  const auto path = GetSaveSetDirectoryAndFilePath(root_, device, folder);
  if (!path || IsMissing(*path)) {
    Clear();
    return SaveSetLoad::Missing;
  }

  FOLDERITEMLISTTYPE loaded(root_);
  std::optional<SaveSetFile> file = ReadEntries(*path);
  if (!file) return SaveSetLoad::Damaged;
  for (FOLDERSYNCITEMTYPE& entry : file->Entries) loaded.Add(std::move(entry));
  loaded.whole_entries_ = loaded.items_.size();
  loaded.SyncKey = std::move(file->SyncKey);
  loaded.generation_ = std::move(file->Generation);
  // A supplement's entry takes the place of the one before it with its id.
  for (std::string supplement = GetSupplementPath(*path, 1); !IsMissing(supplement);
       supplement = GetSupplementPath(*path, loaded.supplement_count_ + 1)) {
    file = ReadEntries(supplement);
    if (!file) return SaveSetLoad::Damaged;
    // This and any after it were written over an earlier main file; the next supplement takes its place.
    if (file->Generation != *loaded.generation_) break;
    loaded.last_supplement_.clear();
    for (FOLDERSYNCITEMTYPE& entry : file->Entries) {
      loaded.last_supplement_.insert_or_assign(entry.ID, entry);
      loaded.Put(std::move(entry));
    }
    loaded.supplement_entries_ += file->Entries.size();
    if (!file->SyncKey.empty()) loaded.SyncKey = std::move(file->SyncKey);
    ++loaded.supplement_count_;
  }
  *this = std::move(loaded);
  return SaveSetLoad::Loaded;
}

bool FOLDERITEMLISTTYPE::SaveSetHoldsKey(std::string_view path, std::string_view key) {
  std::optional<std::string> generation;  // of the main file
  std::string file(path);
  for (int number = 1; !IsMissing(file); ++number) {
    const std::optional<XmlDocument> document = DOMLoad(file, kNoXmlLibrary);
    std::string written(document ? document->Root().Attribute(kGeneration).value_or("") : "");
    if (generation && written != *generation) return false;
    if (document && document->Root().Attribute(kSyncKey) == key) return true;
    if (!generation) generation = std::move(written);
    file = GetSupplementPath(path, number);
  }
  return false;
}

bool FOLDERITEMLISTTYPE::SaveToDiskFolder(const DeviceIdentity& device, std::string_view folder) {
  const auto path = GetSaveSetDirectoryAndFilePath(root_, device, folder);
  std::string generation = GetGUID();
  if (!path || !WriteEntries(*path, items_, SyncKey, generation)) return false;
  // From here the supplements on the disk are no longer read, whether or not they can be deleted.
  generation_ = std::move(generation);
  supplement_count_ = 0;
  whole_entries_ = items_.size();
  supplement_entries_ = 0;
  last_supplement_.clear();
  return DeleteSupplements(*path);
}

bool FOLDERITEMLISTTYPE::SaveToDisk(const DeviceIdentity& device, StoreKind kind) {
  return SaveToDiskFolder(device, FolderOfKind(kind));
}

bool FOLDERITEMLISTTYPE::SaveSupplement(const DeviceIdentity& device, std::string_view folder,
                                        const FOLDERITEMLISTTYPE& changes) {
  const auto path = GetSaveSetDirectoryAndFilePath(root_, device, folder);
  const size_t added = changes.GetListSize();
  // A list that was neither read from the main file nor written as it cannot say which main file it goes over.
  if (!path || !generation_ || IsMissing(*path) ||
      supplement_entries_ + added > std::max(whole_entries_, kSupplementEntries)) {
    return SaveToDiskFolder(device, folder);
  }
  // A small change replaces the last supplement with it and what that held, under the new key: only the key of the
  // last answer is ever looked for.
  const bool merges = supplement_count_ > 0 && last_supplement_.size() + added <= kSupplementEntries;
  ItemMap supplement = merges ? last_supplement_ : ItemMap();
  const size_t before = supplement.size();
  for (const auto& [id, entry] : changes.Items()) supplement.insert_or_assign(id, entry);
  const int number = merges ? supplement_count_ : supplement_count_ + 1;
  if (!WriteEntries(GetSupplementPath(*path, number), supplement, SyncKey, *generation_)) return false;
  supplement_count_ = number;
  supplement_entries_ += supplement.size() - before;
  last_supplement_ = std::move(supplement);
  return true;
}

}  // namespace ombrelin
