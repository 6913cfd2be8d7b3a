// The keys by which protocols name another user's folder: "SF:postoffice/owner/folder". The prefix
// may also be "URI=" or missing, and '\' reads as '/'.
#pragma once

#include <string>
#include <string_view>

namespace ombrelin {

/// The key of a folder, which may be empty or begin with a separator.
std::string BuildSharedFolderKey(std::string_view postoffice, std::string_view owner, std::string_view folder);

/// The postoffice of a key; empty when the key has no separator.
std::string GetSharedFolderPostoffice(std::string_view key);

/// The owner's mailbox; empty when the key has no second field.
std::string GetSharedFolderMailbox(std::string_view key);

/// The folder, beginning with '/'; empty when the key has fewer than two separators.
std::string GetSharedFolderPath(std::string_view key);

}  // namespace ombrelin
