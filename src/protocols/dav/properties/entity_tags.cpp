#include "protocols/dav/properties/entity_tags.h"

#include "foundation/dates.h"
#include "foundation/strings.h"
#include "foundation/url_coding.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "store/folders/folder_paths.h"
#include "store/folders/store_path.h"
#include "store/index/index_item.h"

namespace ombrelin {
namespace {

constexpr std::string_view kMissingFolderTag = "\"11111111\"";
constexpr std::string_view kIndexFile = "_index.xml";

std::string Quoted(std::string_view text) { return Concat("\"", text, "\""); }

}  // namespace

std::string FileTimeTag(std::string_view path) {
  const auto info = GetFileInfo(path);
  if (!info) return {};
  return Quoted(std::to_string(ConvertToFileTime64(info->Modified)));
}

std::string ItemEntityTag(std::string_view item_id, uint64_t stamp) {
  // An id that a client chose may hold blanks, quotes and any UTF-8, none of which a tag may hold; escaped as in a
  // URL, the ids that hold none of them keep the tags that clients have kept.
  return Quoted(Concat(EncodeDataInURLAsHexChars(item_id), "-", std::to_string(stamp)));
}

std::string StoreItemEntityTag(const IndexItem& item) {
  if (const int32_t stamp = item.GetPropertyAsInteger("MODIFIEDDATE")) {
    return ItemEntityTag(item.Id(), static_cast<uint32_t>(stamp));
  }
  const auto info = GetFileInfo(JoinPath(item.Location().FolderPath, item.Id()));
  return ItemEntityTag(item.Id(), info ? ConvertToFileTime64(info->Modified) : 0);
}

std::string GetFolderETag(std::string_view postoffice, std::string_view mailbox, std::string_view folder) {
  const bool is_address_list = EqualsNoCase(Trim(folder, kPathSeparators), "$VCFROOT");
  const auto directory = is_address_list ? BuildStorePath(StoreArea::SharedContacts, postoffice, {})
                                         : GetPhysicalStorePath(postoffice, mailbox, folder);
  if (!directory) return std::string(kMissingFolderTag);
  std::string tag = FileTimeTag(JoinPath(*directory, kIndexFile));
  return tag.empty() ? std::string(kMissingFolderTag) : tag;
}

}  // namespace ombrelin
