#include "store/index/files/clean_folders.h"

#include "platform/file_system.h"
#include "store/folders/flag_files.h"
#include "store/index/files/index_file.h"

namespace ombrelin {
namespace {

// Beyond this many, all are forgotten at once: a forgotten folder costs only one more look.
constexpr size_t kMaxFolders = 65536;

}  // namespace

bool CleanFolders::IsClean(std::string_view index_path, const FolderVersion& version, bool with_listing) {
  const std::lock_guard lock(mutex_);
  const auto found = clean_.find(index_path);
  if (found == clean_.end()) return false;
  const FolderVersion& clean = found->second.Version;
  return clean.Directory.SameVersion(version.Directory) && clean.IndexFile.SameVersion(version.IndexFile) &&
         (clean.ListingMatched || !with_listing) && (found->second.Settled || !IsSettledVersion(version.Directory));
}

void CleanFolders::Note(std::string_view index_path, const FolderVersion& version) {
  const std::lock_guard lock(mutex_);
  if (clean_.size() >= kMaxFolders && !clean_.contains(index_path)) clean_.clear();
  clean_.insert_or_assign(std::string(index_path), Noted{version, IsSettledVersion(version.Directory)});
}

CleanFolders& SharedCleanFolders() {
  static CleanFolders folders;
  return folders;
}

OwnFolderChanges::OwnFolderChanges(std::string_view folder, StoreKind kind)
    : folder_(folder), index_path_(IndexFileName{folder, kind}.Path()) {
  const auto directory = GetFileInfo(folder_);
  if (!directory) return;
  const auto index_file = GetFileInfo(index_path_);
  was_clean_ = index_file && SharedCleanFolders().IsClean(index_path_, {*directory, *index_file, true}, true);
}

void OwnFolderChanges::Finish() {
  if (!was_clean_) return;
  // The directory first: whatever changes after this look moves it past the version noted.
  const auto directory = GetFileInfo(folder_);
  if (!directory || TestDirtyFlag(folder_, DirtyFlag::Items)) return;
  if (const auto index_file = GetFileInfo(index_path_)) {
    SharedCleanFolders().Note(index_path_, {*directory, *index_file, true});
  }
}

}  // namespace ombrelin
