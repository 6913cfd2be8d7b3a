#include "platform/lock_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/file_system.h"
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

// Spares lie beside the named mutexes. Each is locked by the process that keeps it, from its making on, and carries
// both marks, so that as soon as it is linked under a lock's name it is that lock, held.
constexpr std::string_view kSpareFolder = "Locks";
constexpr std::string_view kSparePrefix = "spare-";
constexpr std::string_view kSpareSuffix = ".blk";

struct Spares {
  std::mutex Mutex;
  pid_t Process = 0;   // a child made by fork shares its parent's system locks, and so may not lend its spares
  std::string Folder;  // where they lie: the data folder may change
  std::vector<File> Free;
};

Spares& spares() {
  static Spares& kept = *new Spares;  // never destroyed: a lock may be released while the process ends
  return kept;
}

bool IsSpareName(std::string_view name) {
  return name.starts_with(kSparePrefix) && name.ends_with(kSpareSuffix) &&
         name.size() > kSparePrefix.size() + kSpareSuffix.size();
}

std::string NewSpareName() {
  unsigned char bytes[8] = {};
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) return {};
  std::string name(kSparePrefix);
  for (const unsigned char byte : bytes) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", byte);
    name += digits;
  }
  return name += kSpareSuffix;
}

}  // namespace

bool IsLockBusy(FileError error) { return error == FileError::SharingViolation || error == FileError::FileExists; }

LockFile::LockFile(File file, bool taken_over, std::string spare_path)
    : file_(std::move(file)), taken_over_(taken_over), spare_path_(std::move(spare_path)) {}

LockFile::~LockFile() { Release(); }

FileResult<LockFile> LockFile::Acquire(std::string_view path, Milliseconds timeout, Foreign foreign) {
  std::optional<FileResult<LockFile>> result;
  system_calls::Poll(timeout, [&] { return !IsLockBusy(result.emplace(TryAcquire(path, foreign, !result)).Error()); });
  return *std::move(result);
}

// The holder is whoever has the system lock on the file that the name stands for. Taking over therefore deletes
// nothing, and two who find the same orphan cannot both win.
FileResult<LockFile> LockFile::TryAcquire(std::string_view path, Foreign foreign, bool first_try) {
  // A free lock, as most are, is told by the link's own answer; a busy one, tried again, by a look at its name.
  const auto real_path = first_try ? RealPathToCreate(path) : RealPath(path);
  if (!real_path) return real_path.Error();
  std::optional<FileResult<LockFile>> linked = LinkSpare(*real_path);
  if (linked && (*linked || linked->Error() != FileError::FileExists)) return *std::move(linked);
  // A network file system may go on saying for a while that a file which another machine removed is there; the
  // lock is then busy for this try, and the caller's wait goes on.
  constexpr int kMostVanished = 3;
  for (int vanished = 0;;) {
    // Where a spare's name was taken, the name stands for somebody else's file: it is only opened.
    auto file = linked ? File::OpenReal(*real_path, O_RDWR | O_NOFOLLOW, 0)
                       : File::OpenReal(*real_path, O_RDWR | O_CREAT | O_EXCL, kPermissions);
    const bool created = static_cast<bool>(file) && !linked;
    if (file.Error() == FileError::FileExists) file = File::OpenReal(*real_path, O_RDWR | O_NOFOLLOW, 0);
    if (file.Error() == FileError::FileNotFound) {
      if (++vanished < kMostVanished) {
        linked.reset();
        continue;
      }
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

// None where no spare can be had, or where the file system gives a lock no second name (another device, no hard
// links): the lock is then made as a file of its own. `FileExists` where the name is taken.
std::optional<FileResult<LockFile>> LockFile::LinkSpare(const std::string& real_path) {
  std::optional<File> spare = TakeSpare();
  if (!spare) return std::nullopt;
  if (const FileError fault = system_calls::InjectedFault(FileOperation::Open, real_path); fault != FileError::None) {
    KeepSpare(*std::move(spare));
    return FileResult<LockFile>(fault);
  }
  if (system_calls::Link(spare->real_path_, real_path)) {
    std::string spare_path = std::exchange(spare->real_path_, real_path);
    return LockFile(*std::move(spare), false, std::move(spare_path));
  }
  const int error = errno;
  // One whose own name is gone (its folder was cleared) is no longer a spare.
  if (spare->LinkCount() > 0) KeepSpare(*std::move(spare));
  if (error == EEXIST) return FileResult<LockFile>(FileError::FileExists);
  return std::nullopt;
}

std::optional<File> LockFile::TakeSpare() {
  Spares& kept = spares();
  const std::string folder = JoinPath(DataFolder(), kSpareFolder);
  {
    const std::lock_guard lock(kept.Mutex);
    if (kept.Process != getpid() || kept.Folder != folder) {
      kept.Free.clear();
      kept.Process = getpid();
      kept.Folder = folder;
      // Those of processes that ended, and that no lock of theirs still names, serve again.
      system_calls::ForEachEntry(folder, [&](int directory, const char* name, unsigned char) {
        if (!IsSpareName(name)) return;
        const int descriptor = openat(directory, name, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (descriptor < 0) return;
        File file(descriptor, JoinPath(folder, name));
        if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0 && file.LinkCount() == 1) kept.Free.push_back(std::move(file));
      });
    }
    if (!kept.Free.empty()) {
      File spare = std::move(kept.Free.back());
      kept.Free.pop_back();
      return spare;
    }
  }
  const std::string name = NewSpareName();
  if (name.empty()) return std::nullopt;
  auto file = File::OpenReal(JoinPath(folder, name), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, kPermissions);
  if (file.Error() == FileError::PathNotFound || file.Error() == FileError::FileNotFound) {
    CreateDirectories(kSpareFolder);
    file = File::OpenReal(JoinPath(folder, name), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, kPermissions);
  }
  if (!file || ::flock(file->descriptor_, LOCK_EX | LOCK_NB) != 0) return std::nullopt;
  struct stat status = {};
  if (fstat(file->descriptor_, &status) != 0 || fchmod(file->descriptor_, status.st_mode | kHeldMark) != 0) {
    return std::nullopt;
  }
  return *std::move(file);
}

void LockFile::KeepSpare(File spare) {
  Spares& kept = spares();
  const std::lock_guard lock(kept.Mutex);
  if (kept.Process == getpid() && GetParentFromPath(spare.real_path_) == kept.Folder) {
    kept.Free.push_back(std::move(spare));
  }
}

void LockFile::WriteOwner(std::string_view text) {
  owner_written_ = true;
  if (file_.Truncate(0)) static_cast<void>(file_.WriteAt(0, text));
}

FileStatus LockFile::Release() {
  if (file_.descriptor_ < 0) return {};
  File file = std::move(file_);  // closed, and so unlocked, only after the name has gone
  const FileStatus released = !file.IsStillLinked()                   ? FileError::FileNotFound
                              : system_calls::Unlink(file.real_path_) ? FileError::None
                                                                      : system_calls::LastError(file.real_path_);
  // A spare keeps its system lock: nobody can open it by the lock's name any more, and the next to borrow it holds
  // that lock already when the name appears. One whose lock name could not be removed is closed instead, so that the
  // name is left as by a holder that died.
  if (!spare_path_.empty() && (released || released.Error() == FileError::FileNotFound)) {
    if (owner_written_) static_cast<void>(file.Truncate(0));
    file.real_path_ = std::move(spare_path_);
    KeepSpare(std::move(file));
  }
  spare_path_.clear();
  return released;
}

}  // namespace ombrelin
