// Faults that a test of the running host asks for, through the same switch as `SetFileFaultHook`.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace ombrelin {

/// The variable that names the file of rules. Unset, as it is outside tests, nothing is ever injected.
inline constexpr const char* kFaultRulesVariable = "OMBRELIN_FILE_FAULTS";

/// One rule for each line: an operation ("open", "write", "flush", "rename", "remove", "mkdir" or "any"), an error
/// ("disk-full", "access-denied" or "device-fault") and the rest of the line, which the real path must contain in
/// any letter case (an empty rest matches every path). Lines that do not parse are ignored.
FileError FaultOfRules(std::string_view rules, FileOperation operation, std::string_view real_path);

/// Where the variable is set, installs a hook that reads the file of rules before each operation, so that a test can
/// change them between two requests; a missing file injects nothing.
void InstallFaultRulesFromEnvironment();

}  // namespace ombrelin
