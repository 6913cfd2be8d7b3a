// The file in every folder that lists its subfolders. In a mailbox's root, its time is the change
// stamp of the whole folder tree.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ombrelin {

inline constexpr std::string_view kFolderTreeFile = "_folder.xml";

/// Where a folder stands. In the root, well-known folders are listed in their proper case.
enum class FolderLevel { Subfolder, MailboxRoot };

/// Whether the directory's tree file is missing or flagged as out of date.
bool FolderIndexNeedsRebuild(std::string_view directory);

/// Rebuilds the directory's tree file and clears its flag. When the list has changed, its stamp
/// moves, and so does that of the mailbox root's file. False when it could not be written. Safe
/// against other threads and processes; the caller may hold "_folder.blk".
bool StoreFolder_CreateFolderIndex(std::string_view directory, FolderLevel level);

/// Moves the stamp of a mailbox's whole tree, for a change that its root's list does not show.
void AdvanceFolderTreeStamp(std::string_view mailbox_directory);

/// The names that a rebuild would write; nothing when the directory cannot be listed. A subdirectory whose name holds
/// control bytes is renamed first.
std::optional<std::vector<std::string>> ListSubfolders(std::string_view directory, FolderLevel level);

/// The listed subfolders whose directories exist, ordered by name. A file that does not parse is
/// deleted, so that it will be rebuilt, and gives none.
std::vector<std::string> LoadFolderIndex(std::string_view directory);

}  // namespace ombrelin
