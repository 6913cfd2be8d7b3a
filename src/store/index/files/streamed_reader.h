// Reading an index file tag by tag, noting where each row lies.
#pragma once

#include <string_view>

#include "platform/file.h"
#include "store/index/table/stored_index.h"

namespace ombrelin {

/// Reads either form. A malformed file is reported, and gives what it holds before the fault, marked as damaged: a
/// write cut short leaves the rows ahead of it whole.
FileResult<StoredIndex> ReadStreamedIndex(const File& file, std::string_view path);

}  // namespace ombrelin
