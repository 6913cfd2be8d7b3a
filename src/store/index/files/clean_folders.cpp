#include "store/index/files/clean_folders.h"

#include <algorithm>

#include "platform/file_system.h"
#include "store/folders/flag_files.h"
#include "store/index/files/index_file.h"

namespace ombrelin {

std::optional<FolderVersion> CleanFolders::FindClean(std::string_view index_path, const FolderVersion& version,
                                                     bool with_listing, Trust trust) const {
  std::optional<Noted> noted = clean_.Find(index_path);
  if (!noted || (noted->TrustedBy == Trust::Writers && trust == Trust::Readers)) return std::nullopt;
  const FolderVersion& clean = noted->Version;
  const bool clean_then = clean.Directory.SameVersion(version.Directory) &&
                          clean.IndexFile.SameVersion(version.IndexFile) && (clean.ListingMatched || !with_listing) &&
                          (noted->Settled || !IsSettledVersion(version.Directory));
  if (!clean_then || std::ranges::any_of(clean.HeldUploads, IsAbandonedWorkingCopy)) return std::nullopt;
  return std::move(noted->Version);
}

void CleanFolders::Note(std::string_view index_path, const FolderVersion& version, Trust trust) {
  clean_.Note(index_path, {version, IsSettledVersion(version.Directory), trust});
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
  if (!index_file) return;
  auto clean =
      SharedCleanFolders().FindClean(index_path_, {*directory, *index_file, true}, true, CleanFolders::Trust::Writers);
  was_clean_ = clean.has_value();
  if (clean) held_uploads_ = std::move(clean->HeldUploads);
}

void OwnFolderChanges::Finish() {
  if (!was_clean_) return;
  // The directory first: whatever changes after this look moves it past the version noted.
  const auto directory = GetFileInfo(folder_);
  if (!directory) return;
  // A version that has not settled is trusted only until it does, and the first reader after that looks for the
  // change flag itself: a flag raised since the start is then missed no longer than a file dropped meanwhile.
  if (IsSettledVersion(*directory) && TestDirtyFlag(folder_, DirtyFlag::Items)) return;
  if (const auto index_file = GetFileInfo(index_path_)) {
    SharedCleanFolders().Note(index_path_, {*directory, *index_file, true, std::move(held_uploads_)});
  }
}

}  // namespace ombrelin
