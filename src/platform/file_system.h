// Looking at, moving and removing files and directories. All paths follow the rule of platform/paths.h.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "platform/paths.h"

namespace ombrelin {

FileResult<FileInfo> GetFileInfo(std::string_view path);

/// Whether the path names a directory. Within a `SeenFoldersScope` (platform/seen_folders.h) a directory found under
/// the spelling given is not looked at again.
bool IsFolder(std::string_view path);

/// Whether any later change of the entry must give it another version. The system stamps a change with a clock that
/// moves in steps, so a change made in the step of the last one may leave the version as it was: a look at an entry
/// that changed that recently proves nothing about the next moment.
bool IsSettledVersion(const FileInfo& info);

FileStatus SetFileModifiedTime(std::string_view path, FileTime time);

/// Removes a file, never a directory.
FileStatus RemoveFile(std::string_view path);

/// Moves a file or a directory, durably. Never overwrites: `AlreadyExists` when the target is taken in any letter
/// case, unless only the case of the name changes.
[[nodiscard]] FileStatus MoveFile(std::string_view from, std::string_view to);

/// Renames a file over another in one step, durably.
[[nodiscard]] FileStatus MoveFileOver(std::string_view from, std::string_view to);

/// Gives an entry that a listing found a new, plain name. This is the only way to reach one whose name breaks the path
/// rule. Never overwrites.
[[nodiscard]] FileStatus RenameListedEntry(std::string_view directory, std::string_view listed_name,
                                           std::string_view new_name);

/// Copies through a working copy. The copy has the source's modified time unless `options` gives one.
[[nodiscard]] FileStatus CopyFile(std::string_view from, std::string_view to, const ReplaceOptions& options = {});

/// `AlreadyExists` when the name is taken, `PathNotFound` when the parent is missing.
FileStatus CreateDirectory(std::string_view path);

/// Creates what is missing of the path; success when the directory is there afterwards.
FileStatus CreateDirectories(std::string_view path);

/// Removes an empty directory.
FileStatus RemoveDirectory(std::string_view path);

/// Removes a file, or a directory with all it holds. A symbolic link is removed, never followed.
FileStatus RemoveRecursively(std::string_view path);

enum class EntryKind { Any, Files, Directories };

/// The names that match (see `MatchesPattern`), sorted without regard to case; never "." or "..". A directory that is
/// missing gives `PathNotFound`.
FileResult<std::vector<std::string>> ListNames(std::string_view directory, std::string_view pattern = "*",
                                               EntryKind kind = EntryKind::Any);

/// In which order a listing hands out its entries: sorted as `ListNames` sorts them, or as the directory holds them,
/// for a caller that looks its entries up by name and would only pay for the sorting.
enum class ListingOrder { ByName, AsFound };

/// The same with sizes and times, which costs a system call for each entry.
FileResult<std::vector<FileInfo>> ListDirectory(std::string_view directory, std::string_view pattern = "*",
                                                EntryKind kind = EntryKind::Any,
                                                ListingOrder order = ListingOrder::ByName);

}  // namespace ombrelin
