// Reading and writing a folder's index file, in the form that the settings choose. The caller
// holds the folder's lock file. docs/formats/folder-index.md describes the files.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "foundation/item_ids.h"
#include "store/index/table/stored_index.h"

namespace ombrelin {

class WorkingTable;

/// Which index file is meant.
struct IndexFileName {
  std::string_view Folder{};
  StoreKind Kind = StoreKind::Mail;

  /// "_index" or "_groups" in the folder, followed by `suffix`.
  std::string Path(std::string_view suffix = ".xml") const;

  /// The lock file that guards it.
  std::string LockPath() const;
};

/// The file's rows, from the cache while the file is unchanged. A missing file gives an empty index
/// without a file, and a malformed one an empty index marked as damaged. Null when it is unreadable.
std::shared_ptr<const StoredIndex> ReadIndexFile(const IndexFileName& file);

/// The same from the cache alone, for a reader without the lock file: a streamed save rewrites the file in place, so
/// only a parse made under the lock can be trusted. Null when the cache holds no rows for the file as it is now.
std::shared_ptr<const StoredIndex> FindCachedIndexFile(const IndexFileName& file);

/// The same for any file of an index, past the cache.
std::shared_ptr<StoredIndex> ParseIndexFile(std::string_view path);

/// Writes what `table` has changed, and makes the result its stored index and the cache's. The file
/// must be the one that it was loaded from. Its stamp moves only when a row changed. After a
/// failure both the table and the file are as they were.
[[nodiscard]] bool WriteIndexFile(WorkingTable& table, const IndexFileName& file);

/// Writes the text, after the program's name, to the event log as an error.
void ReportSerializationError(std::string_view text);

}  // namespace ombrelin
