// The entity tags and collection tags of DAV answers. GET, PUT and the listings give an item the same tag.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ombrelin {

class IndexItem;

/// A tag with its double quotes: the item's id (escaped as in a URL), "-" and its stamp.
std::string ItemEntityTag(std::string_view item_id, uint64_t stamp);

/// A store item's tag, as `ItemEntityTag` makes it from its stamp, or from the time of its file without one.
std::string StoreItemEntityTag(const IndexItem& item);

/// A folder's tag with its double quotes: the time of its index as a packed number, `"11111111"` without one. The
/// address list's index is the postoffice's.
std::string GetFolderETag(std::string_view postoffice, std::string_view mailbox, std::string_view folder);

/// The time of a file as a packed number in double quotes; empty when it does not exist.
std::string FileTimeTag(std::string_view path);

}  // namespace ombrelin
