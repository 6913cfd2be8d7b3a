// The security policy that devices are given, and the key by which they show that they have it.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "protocols/activesync/body_writer.h"

namespace ombrelin {

struct AS_Policy {
  /// The time of the policy file, so that a new file has every device provision again.
  std::string Key;
  /// The "EASProvisionDoc" element; nothing when the file cannot be read or is not XML.
  std::optional<AS_Writer> Document;
};

/// Any thread may call.
namespace AS_PolicyManager {

/// Reads "ActiveSync.Policy.Xml", first writing a policy that demands nothing when there is none.
void Load();

/// What was loaded last; never null.
std::shared_ptr<const AS_Policy> Current();

}  // namespace AS_PolicyManager

}  // namespace ombrelin
