// Sets of item ids or field names, and their comma-separated form.
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace ombrelin {

using IdSet = std::set<std::string, std::less<>>;

/// Whether the set holds `item`, or "*", which stands for every item.
bool SetContainsItem(const IdSet& set, std::string_view item);

/// The items in order, with `delimiter` between them.
std::string ConvertSetToDelimitedString(const IdSet& set, std::string_view delimiter);

/// The pieces of a comma-separated list that are not empty.
IdSet ConvertMessageListToSet(std::string_view list);

}  // namespace ombrelin
