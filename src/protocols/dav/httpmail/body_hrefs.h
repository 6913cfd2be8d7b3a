// The messages that a batch request lists in its body.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ombrelin {

/// One "<D:href>" of a batch body.
struct BodyHref {
  std::string Name;      ///< the message's file name: the decoded text after the last "/"
  bool IsValid = false;  ///< whether a message file can have that name, which is at most 63 bytes long
};

/// Every "<D:href>" … "</D:href>" of the body in order. A full URL names its last segment.
std::vector<BodyHref> GetBodyHrefs(std::string_view body);

/// The read flag of a body's "<hm:read>" element; nothing without one.
std::optional<int> GetRequestedReadFlag(std::string_view body);

}  // namespace ombrelin
