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

/// Logs how the file has changed since it was `loaded`, when it has grown or shrunk or its time has moved.
void LogChangedSinceLoad(const FileInfo& loaded, uint32_t last_uid, const FileInfo& on_disk, std::string_view folder);

/// Whether the file holds so many deleted elements that its next save is a full rewrite.
bool NeedsGarbageCollection(const StoredIndex& stored);

/// Turns the file of `before` into that of `after`, which differs by `changes` and has no holes. A
/// small change is made in place, and undone when it fails; any other replaces the file, and so does every change
/// to a file that is no longer the one `before` was read from.
FileResult<StreamedLayout> WriteStreamedIndex(std::string_view path, const StoredIndex& before, const IndexTable& after,
                                              const TableChanges& changes, FileTime stamp);

}  // namespace ombrelin
