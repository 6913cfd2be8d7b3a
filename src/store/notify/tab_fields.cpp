/*
 * Joins fields into tab-separated lines and picks single fields out.
 */
#include "store/notify/tab_fields.h"

#include "foundation/strings.h"

namespace ombrelin {

std::string JoinTabFields(std::initializer_list<std::string_view> fields) {
  std::string line;
  for (const std::string_view field : fields) {
    for (const char c : field) line += IsControl(c) ? '_' : c;
    line += '\t';
  }
  // Drops the tab after the last field: "a" and "" give "a\t".
  if (!line.empty()) line.pop_back();
  return line;
}

std::string_view GetTabField(std::string_view line, int index) {
  return GetDelimitedItemEx(line, "\t", index).value_or("");
}

}  // namespace ombrelin
