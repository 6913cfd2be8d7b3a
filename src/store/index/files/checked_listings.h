// Which folders' listings of item files were last found to name exactly the rows of their index.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/ascii.h"
#include "platform/file.h"

namespace ombrelin {

/// Remembers, for each folder, the version of its directory and of its index file at the last listing that matched
/// the rows, so that a folder whose directory has not changed since is not listed again. Safe on any thread.
class CheckedListings {
 public:
  /// Whether a listing matched while the directory and the index file were at these versions.
  bool IsChecked(std::string_view folder, const FileInfo& directory, const FileInfo& index_file);

  /// Notes that a listing taken at the directory's version `directory` matched the index file `index_file`.
  void Note(std::string_view folder, const FileInfo& directory, const FileInfo& index_file);

 private:
  struct Versions {
    FileInfo Directory;
    FileInfo IndexFile;
  };

  std::mutex mutex_;
  std::unordered_map<std::string, Versions, HashNoCase, EqualNoCase> checked_;
};

/// Those of the process.
CheckedListings& SharedCheckedListings();

}  // namespace ombrelin
