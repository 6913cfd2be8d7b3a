// The store's text form of a contact group: a "NAME:" line, a "UID:" line and one line for each member.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ombrelin {

struct ContactGroupData {
  std::string Name;
  std::string UID;
  std::vector<std::string> Members;
};

/// Takes a group's text apart. Empty lines are skipped; a missing name or UID stays empty.
ContactGroupData ParseGroupData(std::string_view text);

}  // namespace ombrelin
