// The half of an item list that reads and writes save sets (see docs/formats/save-sets.md).
#include "foundation/files.h"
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

bool ReadEntries(std::string_view path, FOLDERITEMLISTTYPE& list) {
  const std::optional<XmlDocument> document = DOMLoad(path, kNoXmlLibrary);
  if (!document || document->Root().Name() != kRootName) return false;
  if (const auto key = document->Root().Attribute(kSyncKey)) list.SyncKey = *key;
  for (const XmlNode item : document->Root().Children("Item")) {
    const std::optional<std::string_view> id = item.Attribute("ID");
    if (!id) continue;
    list.Add({.ID = std::string(*id),
              .UID = item.Child("UID").Text(),
              .ClientID = item.Child("ClientItemID").Text(),
              .ModifiedDate = static_cast<std::uint32_t>(ToInt64(item.Child("LastModifiedDate").Text())),
              .State = SyncItemState::FromSaveSet});
  }
  return true;
}

bool WriteEntries(std::string_view path, const FOLDERITEMLISTTYPE& list, std::string_view key) {
  XmlWriter xml(XmlReader::Store);
  xml.Open(kRootName);
  if (!key.empty()) xml.Attribute(kSyncKey, key);
  for (const auto& [id, item] : list.Items()) {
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
  std::string file = *path;
  while (true) {
    if (!ReadEntries(file, loaded)) return SaveSetLoad::Damaged;
    file = GetSupplementPath(*path, loaded.supplement_count_ + 1);
    if (IsMissing(file)) break;
    ++loaded.supplement_count_;
  }
  *this = std::move(loaded);
  return SaveSetLoad::Loaded;
}

bool FOLDERITEMLISTTYPE::SaveSetHoldsKey(std::string_view path, std::string_view key) {
  std::string file(path);
  for (int number = 1; !IsMissing(file); ++number) {
    const std::optional<XmlDocument> document = DOMLoad(file, kNoXmlLibrary);
    if (document && document->Root().Attribute(kSyncKey) == key) return true;
    file = GetSupplementPath(path, number);
  }
  return false;
}

bool FOLDERITEMLISTTYPE::SaveToDiskFolder(const DeviceIdentity& device, std::string_view folder) {
  const auto path = GetSaveSetDirectoryAndFilePath(root_, device, folder);
  if (!path || !WriteEntries(*path, *this, SyncKey) || !DeleteSupplements(*path)) return false;
  supplement_count_ = 0;
  return true;
}

bool FOLDERITEMLISTTYPE::SaveToDisk(const DeviceIdentity& device, StoreKind kind) {
  return SaveToDiskFolder(device, FolderOfKind(kind));
}

bool FOLDERITEMLISTTYPE::SaveSupplement(const DeviceIdentity& device, std::string_view folder,
                                        const FOLDERITEMLISTTYPE& additions) {
  const auto path = GetSaveSetDirectoryAndFilePath(root_, device, folder);
  if (!path || IsMissing(*path)) return SaveToDiskFolder(device, folder);
  if (!WriteEntries(GetSupplementPath(*path, supplement_count_ + 1), additions, SyncKey)) return false;
  ++supplement_count_;
  return true;
}

}  // namespace ombrelin
