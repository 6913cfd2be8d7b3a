// The text files in which the administration tools, on request, are shown what this process holds in memory.
#pragma once

#include <string_view>

namespace ombrelin {

/// Replaces a file of the logging directory. False when that fails, or the name is not a plain file name.
bool WriteStatusFile(std::string_view name, std::string_view content);

}  // namespace ombrelin
