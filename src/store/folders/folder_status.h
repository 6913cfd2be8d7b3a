// A folder's counters, and the file that caches them for the server's other services.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ombrelin {

inline constexpr std::string_view kFolderStatusFile = "_FOLDER.DAT";

/// The thirteen counters, in the order of the file. The reserved ones are other services'.
struct FOLDERSTATUSTYPE {
  int32_t Reserved0 = 0;
  int32_t Deleted = 0;
  int32_t Reserved2 = 0;
  int32_t Answered = 0;
  int32_t Flagged = 0;
  int32_t FirstSeen = 0;  ///< place of the first seen row in UID order, from 1; 0 when none
  int32_t Messages = 0;
  int32_t Seen = 0;
  int32_t Recent = 0;
  int32_t New = 0;       ///< rows added by direct insertion
  int32_t NewTotal = 0;  ///< the same, but never limited to the message count
  int32_t LastUID = 0;
  int32_t Reserved12 = 0;

  bool operator==(const FOLDERSTATUSTYPE&) const = default;
};

/// The counters in `file`, limited to what the message count allows; nothing when it cannot be
/// read.
std::optional<FOLDERSTATUSTYPE> GetCacheDetailsFromFile(std::string_view file);

/// Writes the counters, limited in the same way. False when the file could not be written.
bool SetCacheDetailsToFile(std::string_view file, const FOLDERSTATUSTYPE& status);

/// The same for a folder given by name; false too when a name is empty or refused.
bool SetCachedStatus(std::string_view postoffice, std::string_view mailbox, std::string_view folder,
                     const FOLDERSTATUSTYPE& status);

}  // namespace ombrelin
