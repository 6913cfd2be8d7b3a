// The sync keys that have a meaning of their own. Any other key is a change stamp of the store.
#pragma once

#include <string_view>

namespace ombrelin {

/// Asks for a fresh start.
inline constexpr std::string_view kInitialSyncKey = "0";
/// Answers the initial key, and asks for the folder's full content.
inline constexpr std::string_view kFullContentSyncKey = "01";
/// Marks an answer with more to come; may be followed by "." and a counter.
inline constexpr std::string_view kResumeSyncKey = "02";

inline bool IsInitialSyncKey(std::string_view key) { return key == kInitialSyncKey; }

inline bool IsEmptySyncKey(std::string_view key) { return key.empty() || IsInitialSyncKey(key); }

bool IsResumingSyncKey(std::string_view key);

}  // namespace ombrelin
