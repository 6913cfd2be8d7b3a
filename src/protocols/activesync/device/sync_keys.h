// The sync keys that have a meaning of their own. Any other key is a change stamp of the store, perhaps with a suffix
// that tells apart two answers given from the same stamp.
#pragma once

#include <string>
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

/// The key that follows `last` while more is to come: "02", and with incremental keys ".1", ".2" and so on.
std::string GenerateResumeSyncKey(std::string_view last = {});

/// A key taken apart: its leading digits, the character after them, and the number after that (0 when none).
struct SyncKeyParts {
  std::string_view Base;
  std::string_view Separator;
  int Counter = 0;
};

SyncKeyParts ExtractSyncKeyAndUniquenessSuffix(std::string_view key);

inline std::string_view GetBaseSyncKey(std::string_view key) { return ExtractSyncKeyAndUniquenessSuffix(key).Base; }

/// The key's base with the counter one higher, behind `separator` or, without one, the key's own.
std::string IncrementSyncKeyUniquenessSuffix(std::string_view key, std::string_view separator = {});

/// The key with a counter one higher after "#", where a previous key may be asked for again; otherwise the key.
std::string MakeSyncKeyUnique(std::string_view key);

}  // namespace ombrelin
