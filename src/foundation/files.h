// What the store asks of files, on top of the platform's operations: tests, times, whole files and retries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace ombrelin {

// Existence and sizes

/// True also for a directory, and for a path that cannot be looked at: in doubt, a file counts as present.
bool FileExists(std::string_view path);

bool FolderExists(std::string_view path);
bool FileOrFolderExists(std::string_view path);

std::optional<int64_t> GetFileSize(std::string_view path);

/// The size of the folder's "_index.xml".
std::optional<int64_t> GetFolderIndexFileSize(std::string_view folder);

// Times

enum class AgeUnit { Years = 1, Months, Days, Hours, Minutes, Seconds, Milliseconds };

/// Whole units since the file was last written, with months of 30 days and years of 365; 0 for a missing file.
int64_t GetFileAge(std::string_view path, AgeUnit unit);

std::optional<FileTime> GetFileModifiedFileTime(std::string_view path);

/// When the file was last written, packed, in UTC; 0 for a missing file.
DosTime GetFileModifiedDate(std::string_view path);

/// When the folder was made, in seconds since 1970; 0 for a missing one. Folders from before April 2014 give the low
/// 32 bits of their `FileTime` instead, which is what clients have long known as their UID validity.
uint32_t GetFolderCreationTime(std::string_view folder);

/// Sets the time of the last write.
bool IncrementFileSystemTime(std::string_view path, FileTime time = Now());

// Whole files

/// Nothing when the file is missing, unreadable or empty. `ReadFile` tells these apart.
std::optional<std::string> GetFileContents(std::string_view path);

/// Creates or replaces the file, safely. The directory must exist.
[[nodiscard]] bool SetFileContents(std::string_view path, std::string_view data);

/// A copy with "_" for each byte that cannot be part of a file name. It may still be "." or "..": see `IsPlainName`.
std::string GetValidFilesystemString(std::string_view text);

/// Operations that see to the directories themselves and throw `Exception` on failure.
namespace FileManagement {

/// Empty when the file is missing.
std::string readFile(std::string_view path, size_t limit = std::string::npos);

/// Creates the parent directories and replaces the file, safely.
void writeFile(std::string_view path, std::string_view text);

/// The same, answering false instead of throwing.
[[nodiscard]] bool tryWriteFile(std::string_view path, std::string_view text);

/// Creates every missing directory of the path.
void ensurePathExists(std::string_view directory);

enum class Recursive { No, Yes };

/// Deletes a file or a directory. True when it is gone afterwards; a failure goes to the event log.
bool deleteFile(std::string_view path, Recursive recursive = Recursive::No);

}  // namespace FileManagement

// Retries. Only a failure that waiting can cure is tried again.

/// True when the file is gone afterwards.
bool DeleteWithRetry(std::string_view path, int attempts, Milliseconds wait);

/// Never overwrites.
[[nodiscard]] bool MoveWithRetry(std::string_view from, std::string_view to, int attempts, Milliseconds wait);

/// Up to ten tries, two seconds apart.
FileResult<File> CreateFileWithRetry(std::string_view path, OpenMode mode);

/// One try. Such a failure makes it pause for a second, to slow down a caller that loops.
FileResult<File> FileOpener(std::string_view path, OpenMode mode);

// Directories

enum class ListOrder { ByName, ByDate };

/// The first `limit` matching files, in the order asked for (oldest first). Nothing when the directory is unreadable.
std::optional<std::vector<FileInfo>> GetFileSystemMessageList(std::string_view directory, std::string_view pattern,
                                                              size_t limit = SIZE_MAX,
                                                              ListOrder order = ListOrder::ByName);

/// Removes the entries that match, with all they hold, and then the directory. Refuses an empty path, and one of more
/// than 512 characters.
bool RemoveDirectoryTree(std::string_view path, std::string_view pattern = "*.*");

/// "jpeg", "png", "gif" or "bmp" by the first bytes; empty for anything else.
std::string_view GetImageType(std::string_view data);

}  // namespace ombrelin
