// The plain text of a vCard line's value.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "formats/vdata/content_lines.h"

namespace ombrelin {

/// The value unfolded, decoded and unescaped.
std::string GetVCardText(const VContentLine& line);

/// The same for each of its ";"-separated fields; an escaped ";" separates nothing.
std::vector<std::string> GetVCardFields(const VContentLine& line);

/// The line's name without its group.
std::string_view GetVCardLineName(const VContentLine& line);

}  // namespace ombrelin
