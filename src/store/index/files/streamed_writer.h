// Writing the streamed form of the index file, in which a change to the newest rows of a large
// folder rewrites only the file's tail.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "store/index/table/stored_index.h"
#include "store/index/table/table_changes.h"

namespace ombrelin {

/// The 33 bytes with which the file begins.
std::string FormatRootStartTag(uint32_t last_uid);

/// Whether the file holds so many deleted elements that its next save is a full rewrite.
bool NeedsGarbageCollection(const StoredIndex& stored);

/// Turns the file of `before` into that of `after`, which differs by `changes` and has no holes. A
/// small change is made in place, and undone when it fails; any other replaces the file.
FileResult<StreamedLayout> WriteStreamedIndex(std::string_view path, const StoredIndex& before, const IndexTable& after,
                                              const TableChanges& changes, FileTime stamp);

}  // namespace ombrelin
