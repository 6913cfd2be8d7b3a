#include "platform/lock_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/paths.h"
#include "platform/system_calls.h"

namespace ombrelin {
namespace {

// Our lock files carry the owner's execute bit, set in the very call that creates them. It says that whoever made
// the file also takes the system lock, so a marked file without that lock has no holder.
constexpr unsigned kOurMark = S_IXUSR;
constexpr unsigned kPermissions = 0666 | kOurMark;

// Set by the first holder. Without it, a file of ours is one whose creator has only just lost the race for it.
constexpr unsigned kHeldMark = S_IXGRP;

}  // namespace

bool IsLockBusy(FileError error) { return error == FileError::SharingViolation || error == FileError::FileExists; }

LockFile::LockFile(File file, bool taken_over) : file_(std::move(file)), taken_over_(taken_over) {}

LockFile::~LockFile() { Release(); }

FileResult<LockFile> LockFile::Acquire(std::string_view path, Milliseconds timeout, Foreign foreign) {
  std::optional<FileResult<LockFile>> result;
  system_calls::Poll(timeout, [&] { return !IsLockBusy(result.emplace(TryAcquire(path, foreign)).Error()); });
  return *std::move(result);
}

// The holder is whoever has the system lock on the file that the name stands for. Taking over therefore deletes
// nothing, and two who find the same orphan cannot both win.
FileResult<LockFile> LockFile::TryAcquire(std::string_view path, Foreign foreign) {
  const auto real_path = RealPath(path);
  if (!real_path) return real_path.Error();
  // A network file system may go on saying for a while that a file which another machine removed is there; the
  // lock is then busy for this try, and the caller's wait goes on.
  constexpr int kMostVanished = 3;
  for (int vanished = 0;;) {
    auto file = File::OpenReal(*real_path, O_RDWR | O_CREAT | O_EXCL, kPermissions);
    const bool created = static_cast<bool>(file);
    if (file.Error() == FileError::FileExists) file = File::OpenReal(*real_path, O_RDWR | O_NOFOLLOW, 0);
    if (file.Error() == FileError::FileNotFound) {
      if (++vanished < kMostVanished) continue;
      return FileError::FileExists;
    }
    if (!file) return file.Error();
    if (const FileStatus locked = file->LockExclusively(Milliseconds(0)); !locked) return locked.Error();
    if (!file->IsStillLinked()) continue;

    struct stat status = {};
    const bool mode_known = fstat(file->descriptor_, &status) == 0;
    const bool ours = created || (status.st_mode & kOurMark);
    if (!ours && foreign == Foreign::Respect) return FileError::FileExists;
    if (mode_known) fchmod(file->descriptor_, status.st_mode | kHeldMark);
    return LockFile(*std::move(file), !ours || (status.st_mode & kHeldMark));
  }
}

void LockFile::WriteOwner(std::string_view text) {
  if (file_.Truncate(0)) static_cast<void>(file_.WriteAt(0, text));
}

FileStatus LockFile::Release() {
  if (file_.descriptor_ < 0) return {};
  const File file = std::move(file_);  // closed, and so unlocked, only after the name has gone
  if (!file.IsStillLinked()) return FileError::FileNotFound;
  return unlink(file.real_path_.c_str()) == 0 ? FileError::None : system_calls::LastError(file.real_path_);
}

}  // namespace ombrelin
