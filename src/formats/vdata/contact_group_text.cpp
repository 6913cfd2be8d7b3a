/*
 * Sorts the lines of a group's text by prefix into the fields of ContactGroupData, and takes any
 * other line that is not empty as a member.
 */
#include "formats/vdata/contact_group_text.h"

#include "foundation/strings.h"

namespace ombrelin {

ContactGroupData ParseGroupData(std::string_view text) {
  constexpr std::string_view kName = "NAME:";
  constexpr std::string_view kUid = "UID:";
  constexpr std::string_view kStructuredName = "N:";
  ContactGroupData group;
  for (std::string_view line : SplitDelimitedString(text, '\n')) {
    line = TrimRight(line, "\r");
    // This prefix and "UID:" count even after members, and the last such line wins.
    if (line.starts_with(kName)) {
      group.Name = line.substr(kName.size());
    } else if (line.starts_with(kUid)) {
      group.UID = line.substr(kUid.size());
    } else if (line.starts_with(kStructuredName) && group.Members.empty()) {
      group.StructuredName = line.substr(kStructuredName.size());
    } else if (!line.empty()) {
      group.Members.emplace_back(line);
    }
  }
  return group;
}

}  // namespace ombrelin
