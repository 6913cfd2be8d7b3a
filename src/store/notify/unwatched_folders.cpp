#include "store/notify/unwatched_folders.h"

namespace ombrelin {
namespace {

// Beyond this many, all are forgotten at once: a forgotten directory costs only one more look.
constexpr size_t kMaxFolders = 65536;

}  // namespace

bool UnwatchedFolders::IsUnwatched(std::string_view directory, const FileInfo& version) {
  const std::lock_guard lock(mutex_);
  const auto found = unwatched_.find(directory);
  return found != unwatched_.end() && found->second.SameVersion(version);
}

void UnwatchedFolders::Note(std::string_view directory, const FileInfo& version) {
  const std::lock_guard lock(mutex_);
  if (unwatched_.size() >= kMaxFolders && !unwatched_.contains(directory)) unwatched_.clear();
  unwatched_.insert_or_assign(std::string(directory), version);
}

UnwatchedFolders& SharedUnwatchedFolders() {
  static UnwatchedFolders folders;
  return folders;
}

}  // namespace ombrelin
