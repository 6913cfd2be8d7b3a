// The names in large directories, kept so that finding a name without regard to case does not list them each time.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ombrelin {

/// The entry of `real_directory` whose name equals `name` without regard to case, the first in byte order when
/// several do, so that every process picks the same; nothing when none does or the directory cannot be read. A
/// directory of many entries is listed once and then followed through the system's notices of what changes in it,
/// whichever process changes it; on a file system that other machines share (FUSE, NFS, CIFS), whose changes this
/// machine hears nothing of, by its modified and changed times instead. A small one is listed on each call. Safe on
/// any thread. A `found` given learns whether the directory was there to be read.
std::optional<std::string> FindSpellingInDirectory(const std::string& real_directory, std::string_view name,
                                                   bool* found = nullptr);

/// Whether the directory lies on a file system that other machines may change too (FUSE, NFS, CIFS), where each look
/// at a name costs a trip to the server. Learnt once for each directory. Safe on any thread.
bool IsOnSharedFileSystem(const std::string& real_directory);

/// Whether each look at a name below the directory asks the server about that name and keeps the attributes that it
/// answers, so that they need not be asked for again: so FUSE does, on a mount that keeps no names (see
/// docs/shared-store.md). Learnt once for each directory. Safe on any thread.
bool LookupsBringAttributes(const std::string& real_directory);

}  // namespace ombrelin
