#include "store/index/files/clean_folders.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <unordered_map>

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
  if (!clean_then) return std::nullopt;
  // One that is gone was renamed into place or removed, each a change of its own: only one that is still there can
  // be left by a writer that died, and the version handed on keeps only those.
  FolderVersion found = std::move(noted->Version);
  bool abandoned = false;
  std::erase_if(found.HeldUploads, [&](const std::string& upload) {
    const WorkingCopyState state = StateOfWorkingCopy(upload);
    abandoned = abandoned || state == WorkingCopyState::Abandoned;
    return state == WorkingCopyState::Gone;
  });
  if (abandoned) return std::nullopt;
  return found;
}

void CleanFolders::Note(std::string_view index_path, const FolderVersion& version, Trust trust) {
  clean_.Note(index_path, {version, IsSettledVersion(version.Directory), trust});
}

CleanFolders& SharedCleanFolders() {
  static CleanFolders folders;
  return folders;
}

namespace {

// The changes of this process under way in a folder, by index file. A change that ends unfinished starts a new
// round of the run: those that began before it may take in what it left unrecorded.
struct ChangeRun {
  size_t Changes = 0;
  uint64_t Round = 0;
  std::optional<uint64_t> CleanRound{};    ///< where a change of this round began with a look that found it clean
  std::vector<std::string> HeldUploads{};  ///< those of that look
};

class ChangeRuns {
 public:
  /// Joins the run in the folder, as a change that found it clean or not; whether the run lets it trust the folder,
  /// with the held uploads that it then keeps, and its round.
  bool Join(const std::string& index_path, std::optional<FolderVersion> clean, std::vector<std::string>& held,
            uint64_t& round) {
    const std::lock_guard lock(mutex_);
    ChangeRun& run = runs_[index_path];
    ++run.Changes;
    round = run.Round;
    if (clean) {
      if (run.CleanRound != run.Round) {
        run.CleanRound = run.Round;
        run.HeldUploads = clean->HeldUploads;
      }
      held = std::move(clean->HeldUploads);
      return true;
    }
    if (run.CleanRound != run.Round) return false;
    held = run.HeldUploads;
    return true;
  }

  /// Notes the folder clean at `version` unless a change of the run ended unfinished since the change of `round`
  /// began: under the runs' lock, so that such an end forgets the notes made before it.
  void NoteInRound(const std::string& index_path, uint64_t round, FolderVersion version) {
    const std::lock_guard lock(mutex_);
    const auto found = runs_.find(index_path);
    if (found == runs_.end() || found->second.Round != round) return;
    SharedCleanFolders().Note(index_path, version);
  }

  void Leave(const std::string& index_path, bool finished) {
    const std::lock_guard lock(mutex_);
    const auto found = runs_.find(index_path);
    if (found == runs_.end()) return;
    if (!finished) {
      ++found->second.Round;
      SharedCleanFolders().Forget(index_path);
    }
    if (--found->second.Changes == 0) runs_.erase(found);
  }

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, ChangeRun, HashNoCase, EqualNoCase> runs_;
};

ChangeRuns& Runs() {
  // Never destroyed: a change may end while the process does.
  static ChangeRuns& runs = *new ChangeRuns;
  return runs;
}

}  // namespace

OwnFolderChanges::OwnFolderChanges(std::string_view folder, StoreKind kind, const std::optional<FileInfo>& known_index)
    : folder_(folder), index_path_(IndexFileName{folder, kind}.Path()) {
  const auto directory = GetFileInfo(folder_);
  if (!directory) return;
  // The version that the caller saw a moment ago under the folder's mutex serves as a look of its own would.
  const FileResult<FileInfo> index_file = known_index ? FileResult<FileInfo>(*known_index) : GetFileInfo(index_path_);
  if (!index_file) return;
  index_file_at_start_ = *index_file;
  auto clean =
      SharedCleanFolders().FindClean(index_path_, {*directory, *index_file, true}, true, CleanFolders::Trust::Writers);
  in_run_ = true;
  was_clean_ = Runs().Join(index_path_, std::move(clean), held_uploads_, round_);
}

OwnFolderChanges::~OwnFolderChanges() {
  if (in_run_) Runs().Leave(index_path_, finished_);
}

void OwnFolderChanges::Finish(const std::optional<FileInfo>& known_index) {
  finished_ = true;
  if (!was_clean_) return;
  // The directory first: whatever changes after this look moves it past the version noted.
  const auto directory = GetFileInfo(folder_);
  if (!directory) return;
  // A version that has not settled is trusted only until it does, and the first reader after that looks for the
  // change flag itself: a flag raised since the start is then missed no longer than a file dropped meanwhile.
  if (IsSettledVersion(*directory) && TestDirtyFlag(folder_, DirtyFlag::Items)) return;
  // The version that the caller's change left serves as well as a look now: an index file that another writer has
  // changed since is not at that version, and a reader then lists the folder.
  if (const auto index_file = known_index ? FileResult<FileInfo>(*known_index) : GetFileInfo(index_path_)) {
    Runs().NoteInRound(index_path_, round_, {*directory, *index_file, true, std::move(held_uploads_)});
  }
}

}  // namespace ombrelin
