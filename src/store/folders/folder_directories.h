// Creating, moving and removing folders. Each operation flags the parent directories of the store
// whose list of subfolders it changes.
#pragma once

#include <string_view>

namespace ombrelin {

/// What came of creating a directory.
enum class DirectoryCreation { Created, AlreadyExists, Failed };

/// Creates a directory in an existing parent, which is flagged whatever the outcome.
DirectoryCreation TQ_CreateDirectory_Ex(std::string_view path);

/// Moves a directory, never over another. False too when `from` lies outside the store's areas.
[[nodiscard]] bool TQ_MoveDirectory(std::string_view from, std::string_view to);

/// Removes a directory and everything in it. False when anything is left.
[[nodiscard]] bool TQ_RemoveDirectory(std::string_view path);

/// Whether creation is tried, and so the parent flagged, for a folder that exists.
enum class ForceCreation { No, Yes };

/// Creates a mail folder of an existing mailbox. True when it exists afterwards.
bool CreateMailboxFolder(std::string_view postoffice, std::string_view mailbox, std::string_view folder,
                         ForceCreation force = ForceCreation::No);

/// The same for each folder that clients expect every mailbox to have.
bool CreateEssentialMailboxFolders(std::string_view postoffice, std::string_view mailbox,
                                   ForceCreation force = ForceCreation::No);

}  // namespace ombrelin
