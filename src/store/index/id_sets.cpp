#include "store/index/id_sets.h"

#include "foundation/strings.h"

namespace ombrelin {

bool SetContainsItem(const IdSet& set, std::string_view item) { return set.contains(item) || set.contains("*"); }

std::string ConvertSetToDelimitedString(const IdSet& set, std::string_view delimiter) {
  return stringVectorJoin(set, delimiter);
}

IdSet ConvertMessageListToSet(std::string_view list) {
  IdSet set;
  for (const std::string_view item : SplitDelimitedString(list, ',')) {
    if (!item.empty()) set.emplace(item);
  }
  return set;
}

}  // namespace ombrelin
