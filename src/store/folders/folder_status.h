// A folder's counters, and the file that caches them for the server's other services.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file.h"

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

/// The counter file of a folder that the caller holds under its lock from the read to the write: opened and read
/// once, and rewritten through the same descriptor, where each open and read is a trip to a network file system's
/// server.
class FolderStatusFile {
 public:
  explicit FolderStatusFile(std::string_view file);

  /// As `GetCacheDetailsFromFile` found them when this was made.
  const std::optional<FOLDERSTATUSTYPE>& Counters() const { return counters_; }

  /// As `SetCacheDetailsToFile`, against what the file held when this was made.
  bool Write(const FOLDERSTATUSTYPE& status);

 private:
  std::string path_;
  FileResult<File> file_;
  FileResult<std::string> before_;
  std::optional<FOLDERSTATUSTYPE> counters_{};
};

/// The same for a folder given by name; false too when a name is empty or refused.
bool SetCachedStatus(std::string_view postoffice, std::string_view mailbox, std::string_view folder,
                     const FOLDERSTATUSTYPE& status);

}  // namespace ombrelin
