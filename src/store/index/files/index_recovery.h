// The backup of an index file, and what is done about a damaged one. The caller holds the folder's
// lock file, except to ask whether a backup is due.
#pragma once

#include <memory>

#include "store/index/files/index_file.h"

namespace ombrelin {

/// Whether BackupSerialisation would copy the file now.
bool BackupIsDue(const IndexFileName& file);

/// Where backups are kept, copies a sound index file to its backup when that is missing or old.
void BackupSerialisation(const IndexFileName& file);

/// Copies a damaged file to ".bad", reports it, and gives what a rebuild can start from: the rows
/// of the backup, or else those that could be read from the damaged file. The result is still marked as damaged, so its
/// save replaces the file.
std::shared_ptr<const StoredIndex> RecoverSerialisation(const IndexFileName& file, const StoredIndex& damaged);

}  // namespace ombrelin
