// The older form of the index file, which is read as a whole XML document and always written whole.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/file.h"
#include "store/index/table/stored_index.h"

namespace ombrelin {

/// Reads either form. A file that is no index gives the rows that are whole in it, marked as damaged.
FileResult<StoredIndex> ReadDomIndex(const File& file, std::string_view path);

/// Replaces the file; `table` has no holes. The rows follow `order`, a list of slots, or when it is empty the table.
[[nodiscard]] FileStatus WriteDomIndex(std::string_view path, const IndexTable& table, std::span<const uint32_t> order,
                                       FileTime stamp);

}  // namespace ombrelin
