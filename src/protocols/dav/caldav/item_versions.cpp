#include "protocols/dav/caldav/item_versions.h"

#include "foundation/strings.h"
#include "protocols/dav/properties/entity_tags.h"
#include "store/items/store_provider.h"

namespace ombrelin {

std::string GetFormattedETag(std::string_view item_id, uint32_t stamp) { return ItemEntityTag(item_id, stamp); }

std::string GetCurrentItemETag(const StoreFolder& folder) {
  return folder.CurrentItem().HasItemSelected() ? StoreItemEntityTag(folder.CurrentItem()) : "";
}

std::string GetEntityFileName(const MESSAGECOMMANDPACK& command) {
  const std::string header = command.Header("If-Match").value_or("");
  const auto rest = FindAfterSubString(header, "\"");
  if (!rest) return {};
  const size_t hyphen = rest->rfind('-');
  return std::string(hyphen == npos || hyphen == 0 ? *rest : rest->substr(0, hyphen));
}

namespace {

/// Whether a header's list of tags is "*" or names `current`.
bool TagsName(std::string_view tags, std::string_view current) {
  for (const std::string_view tag : SplitDelimitedString(tags, ',')) {
    const std::string_view trimmed = TrimLeft(Trim(tag), "W/");
    if (trimmed == "*" || trimmed == current) return true;
  }
  return false;
}

}  // namespace

bool IfMatchHolds(const MESSAGECOMMANDPACK& command, const StoreFolder& folder) {
  const std::string current = GetCurrentItemETag(folder);
  // A client that creates an item says "If-None-Match: *", so that it never replaces one that another put there.
  if (const auto unwanted = command.Header("If-None-Match"); unwanted && !current.empty()) {
    if (TagsName(*unwanted, current)) return false;
  }
  const auto wanted = command.Header("If-Match");
  if (!wanted) return true;
  return !current.empty() && TagsName(*wanted, current);
}

}  // namespace ombrelin
