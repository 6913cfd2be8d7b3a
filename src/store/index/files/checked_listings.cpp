/*
 * Keeps one pair of versions per folder in a map under a mutex. A later note replaces the pair,
 * and a lookup succeeds only while the directory and the index file both still match it.
 */
#include "store/index/files/checked_listings.h"

namespace ombrelin {

bool CheckedListings::IsChecked(std::string_view folder, const FileInfo& directory, const FileInfo& index_file) {
  const std::lock_guard lock(mutex_);
  const auto found = checked_.find(folder);
  return found != checked_.end() && found->second.Directory.SameVersion(directory) &&
         found->second.IndexFile.SameVersion(index_file);
}

void CheckedListings::Note(std::string_view folder, const FileInfo& directory, const FileInfo& index_file) {
  const std::lock_guard lock(mutex_);
  checked_.insert_or_assign(std::string(folder), Versions{directory, index_file});
}

CheckedListings& SharedCheckedListings() {
  static CheckedListings listings;
  return listings;
}

}  // namespace ombrelin
