/*
 * Compares a directory's present version with the one noted for it, so a changed directory no
 * longer counts as unwatched.
 */
#include "store/notify/unwatched_folders.h"

namespace ombrelin {

bool UnwatchedFolders::IsUnwatched(std::string_view directory, const FileInfo& version) const {
  const std::optional<FileInfo> unwatched = unwatched_.Find(directory);
  // A directory without a note gives false.
  return unwatched && unwatched->SameVersion(version);
}

void UnwatchedFolders::Note(std::string_view directory, const FileInfo& version) {
  unwatched_.Note(directory, version);
}

UnwatchedFolders& SharedUnwatchedFolders() {
  static UnwatchedFolders folders;
  return folders;
}

}  // namespace ombrelin
