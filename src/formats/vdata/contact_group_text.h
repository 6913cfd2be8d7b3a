// The store's text form of a contact group: a "NAME:" line, a "UID:" line, an "N:" line and one line for each member.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ombrelin {

struct ContactGroupData {
  std::string Name;
  std::string UID;
  std::string StructuredName;  ///< the vCard's N, where the client gave one
  std::vector<std::string> Members;
};

/// Takes a group's text apart. Empty lines are skipped; a missing name, UID or N stays empty. "N:" is read only before
/// the first member, as a member's own line may begin with it.
ContactGroupData ParseGroupData(std::string_view text);

}  // namespace ombrelin
