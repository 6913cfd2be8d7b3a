/*
 * Answers property reads for file area items from four places, chosen by the Location in the name
 * map: the row, a constant, the file's times or the stored message itself. Scanning, loading and
 * saving are inherited from MailKind, while writing skips the name map and deleting is refused.
 */
#include "store/index/kinds/file_area_kind.h"

#include "platform/file_system.h"
#include "store/index/item_properties.h"
#include "store/index/message_file.h"

namespace ombrelin {
namespace {

using enum PropertyType;

constexpr NamedProperty kFileProperties[] = {
    {"PR_SUBJECT", {"SUBJECT"}},
    {"PR_MESSAGE_SIZE", {"SIZE", Integer, Text}},
    {"PR_BODY", {"BODY", LongText, LongText, PropertyLocation::File}},
    {"PR_TQ_ReadStatus", {"READ", Integer, Text}},
    {"PR_LAST_MODIFIED_DATE", {"LASTMODIFIEDDATE", Time, Time, PropertyLocation::FileTimes}},
    {"PR_CREATED_DATE", {"CREATEDDATE", Time, Time, PropertyLocation::FileTimes}},
    {"PR_LAST_ACCESSED_DATE", {"LASTACCESSEDDATE", Time, Time, PropertyLocation::FileTimes}},
    {"PR_FILE_TYPE", {"FILETYPE", Integer, Text, PropertyLocation::Constant}},
};

std::optional<PropertyValue> GetPropertyFromFileTimes(std::string_view path, const TQ_PROPMAP& map) {
  const auto info = GetFileInfo(path);
  if (!info) return std::nullopt;
  if (map.StoreName == "CREATEDDATE") return info->Created;
  // Any store name other than the two tested gives the modified time, so a new FileTimes entry
  // needs a case of its own here.
  return map.StoreName == "LASTACCESSEDDATE" ? info->Accessed : info->Modified;
}

}  // namespace

std::optional<PropertyValue> FileAreaKind::GetProperty(const IndexItem& item, std::string_view name) const {
  const std::optional<TQ_PROPMAP> map = FindPropertyMapping(kFileProperties, name);
  if (!map) return std::nullopt;
  if (map->Location == PropertyLocation::Row) return GetPropertyFromIndex(item, *map, name);
  // Row and constant properties are settled before a path is asked for, so they can be read even
  // when the item has no file.
  if (map->Location == PropertyLocation::Constant) return TQProp_Convert(map->StoredType, map->ValueType, "file");

  const std::optional<std::string> path = StoreIndex_GetItemFilePath(item);
  if (!path) return std::nullopt;
  if (map->Location == PropertyLocation::FileTimes) return GetPropertyFromFileTimes(*path, *map);
  return GetProprertyFromStore(*path, name);
}

bool FileAreaKind::SetProperty(IndexItem& item, std::string_view name, const PropertyValue& value) const {
  // The name goes to the row unmapped: a caller sets "SUBJECT", where GetProperty is asked for
  // "PR_SUBJECT". The value is stored as its own text, without conversion.
  return MessageIndex_SetItemProperty(item, name, PropertyAsText(value));
}

bool FileAreaKind::DeleteItem(const IndexItem&) const { return false; }

}  // namespace ombrelin
