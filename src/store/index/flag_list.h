// Flag lists: flags separated by single spaces, each beginning with "\" or "$". Case is ignored.
#pragma once

#include <string>
#include <string_view>

#include "store/folders/folder_status.h"

namespace ombrelin {

/// Appends a flag, with a "\" when it has no prefix. False when the list already has it.
bool AppendToFlagList(std::string& flags, std::string_view flag);

/// Applies a change to a list: "+flag" or a bare flag adds, "-flag" removes, and a change that
/// begins with a bare flag replaces the list. The seen, flagged and answered `counters` follow.
/// True when the list changed.
bool MergeItemFlagsWithNotifyFlags(std::string& flags, std::string_view change, FOLDERSTATUSTYPE* counters = nullptr);

}  // namespace ombrelin
