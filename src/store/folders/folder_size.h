// The files that cache the size of a folder, a mailbox or a file area, in kilobytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ombrelin {

inline constexpr std::string_view kFolderSizeFile = "_DIRSIZE.TMP";

/// The cached size of a directory; 0 when it has none.
int64_t ReadFolderSize(std::string_view directory);

/// Replaces the cached size of a directory. False when it could not be written.
bool WriteFolderSize(std::string_view directory, int64_t kilobytes);

/// The cached sizes of a mailbox's mail and of its file area, added up.
int64_t GetMailboxUsage(std::string_view postoffice, std::string_view mailbox);

/// What a change of size is counted in.
enum class SizeUnit { Bytes = 0, Kilobytes = 1 };

/// Adds `delta` to the cached size of the mailbox (or of its file area, for a folder there) and of
/// the mail folder, never going below 0. Only existing files change; one that cannot be updated
/// is deleted. Safe against other processes. True when the last file handled was written.
bool UpdateMailboxSizeMetaData(std::string_view postoffice, std::string_view mailbox, int64_t delta,
                               std::optional<std::string_view> folder, SizeUnit unit);

}  // namespace ombrelin
