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

/// Copies a damaged file to ".bad", reports it, and gives what a rebuild can start from: the rows that could be read
/// from the damaged file, then those of the backup and of the index as this process last saw it that lack, each
/// under its own UID. The last UID is the highest that any of these, or the folder's counters, knows. The result is
/// still marked as damaged, so its save replaces the file.
std::shared_ptr<const StoredIndex> RecoverSerialisation(const IndexFileName& file, const StoredIndex& damaged);

/// For an index file that is gone: the rows of the index as this process last saw it and the last UID that it or
/// the folder's counters know, marked as damaged; null when nothing remembers the folder.
std::shared_ptr<const StoredIndex> RecoverMissingIndex(const IndexFileName& file);

}  // namespace ombrelin
