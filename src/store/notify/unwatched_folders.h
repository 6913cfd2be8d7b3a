// Which directories were last found without an activity table, so that a notice to them need not look again.
#pragma once

#include <string_view>

#include "platform/file.h"
#include "store/folders/noted_folders.h"

namespace ombrelin {

/// Remembers, for each directory, the version it had when a look found neither the table nor its lock. Nothing can
/// have been added to a directory that is still at that version, as long as that version was settled when noted.
/// Safe on any thread.
class UnwatchedFolders {
 public:
  /// Whether the directory was found unwatched at this version.
  bool IsUnwatched(std::string_view directory, const FileInfo& version) const;

  /// Notes a version that was settled (see `IsSettledVersion`) when it was taken, before the look.
  void Note(std::string_view directory, const FileInfo& version);

 private:
  NotedFolders<FileInfo> unwatched_;
};

/// Those of the process.
UnwatchedFolders& SharedUnwatchedFolders();

}  // namespace ombrelin
