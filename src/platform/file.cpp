#include "platform/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <unordered_map>
#include <utility>

#include <climits>

#include "platform/paths.h"
#include "platform/seen_folders.h"
#include "platform/system_calls.h"

namespace ombrelin {
namespace {

using system_calls::InjectedFault;
using system_calls::LastError;
using system_calls::Unlink;

constexpr unsigned kSharedPermissions = 0666;  // the umask and the data folder decide who gets in
constexpr unsigned kOwnerPermissions = 0600;
constexpr Seconds kTurnTimeout(60);
constexpr int64_t kHandedToDiskInSteps = 4 << 20;
constexpr size_t kGatheredWrites = 64 << 10;

int OpenFlags(OpenMode mode) {
  switch (mode) {
    case OpenMode::Read:
      return O_RDONLY;
    case OpenMode::Update:
      return O_RDWR;
    case OpenMode::Append:
      return O_RDWR | O_CREAT | O_APPEND;
    case OpenMode::Overwrite:
      return O_RDWR | O_CREAT | O_TRUNC;
    case OpenMode::CreateNew:
      return O_RDWR | O_CREAT | O_EXCL;
  }
  return O_RDONLY;
}

// `write_some` is given what is left and how much has gone before it.
template <typename WriteSome>
FileStatus WriteAll(const std::string& real_path, std::string_view data, WriteSome write_some) {
  const FileError fault = InjectedFault(FileOperation::Write, real_path);
  if (fault != FileError::None) data = data.substr(0, data.size() / 2);
  for (size_t done = 0; done < data.size();) {
    const ssize_t written = write_some(data.substr(done), done);
    if (written < 0 && errno != EINTR) return LastError(real_path);
    if (written > 0) done += written;
  }
  return fault;
}

constexpr std::string_view kWorkingCopySuffix = ".work";

std::string WorkingCopyPath(std::string_view real_path) {
  const std::string_view name = GetFileNameFromPath(real_path);
  std::string path(real_path.substr(0, real_path.size() - name.size()));
  return path.append("_").append(name.substr(0, NAME_MAX - 1 - kWorkingCopySuffix.size())).append(kWorkingCopySuffix);
}

// The working copies that this process's writers hold at the moment, each from the taking of its lock until it is
// renamed or removed. None of them is abandoned, which a look at the disk would take a few calls to learn.
class HeldCopies {
 public:
  void Hold(const std::string& real_path) {
    const std::lock_guard lock(mutex_);
    ++held_[real_path];
  }

  void Drop(const std::string& real_path) {
    const std::lock_guard lock(mutex_);
    if (const auto found = held_.find(real_path); found != held_.end() && --found->second == 0) held_.erase(found);
  }

  bool IsHeld(const std::string& real_path) {
    const std::lock_guard lock(mutex_);
    return held_.contains(real_path);
  }

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, int> held_;
};

HeldCopies& held_copies() {
  static HeldCopies& copies = *new HeldCopies;  // never destroyed: a writer may finish while the process ends
  return copies;
}

}  // namespace

File::File(int descriptor, std::string real_path) : descriptor_(descriptor), real_path_(std::move(real_path)) {}

File::File(File&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), real_path_(std::move(other.real_path_)) {}

File& File::operator=(File&& other) noexcept {
  std::swap(descriptor_, other.descriptor_);
  std::swap(real_path_, other.real_path_);
  return *this;
}

File::~File() {
  if (descriptor_ >= 0) close(descriptor_);
}

FileResult<File> File::Open(std::string_view path, OpenMode mode) {
  // Most paths are spelt as on disk, and a file that is there is then found at the first try. One that may be
  // created must take the spelling of a file that is there in any case: another is looked for only where none is
  // there as given, and a name that must be new is looked for in every spelling first.
  if (mode == OpenMode::CreateNew) {
    auto real_path = RealPath(path);
    if (!real_path) return real_path.Error();
    return OpenReal(*std::move(real_path), OpenFlags(mode), kSharedPermissions);
  }
  auto as_given = PathAsGiven(path);
  if (!as_given) return as_given.Error();
  if (const FileError fault = InjectedFault(FileOperation::Open, *as_given); fault != FileError::None) return fault;
  const int flags = OpenFlags(mode) | O_CLOEXEC;
  const PathAt given = InSeenFolder(*as_given);
  const int descriptor = openat(given.Directory, given.Name, flags & ~O_CREAT);
  if (descriptor >= 0) return File(descriptor, *std::move(as_given));
  if (errno != ENOENT) return LastError(*as_given);
  auto real_path = RealPathOfMissing(path);
  if (!real_path) return real_path.Error();
  if (*real_path == *as_given && !(flags & O_CREAT)) {
    errno = ENOENT;
    return LastError(*real_path);
  }
  const PathAt at = InSeenFolder(*real_path);
  const int found = openat(at.Directory, at.Name, flags, kSharedPermissions);
  if (found < 0) return LastError(*real_path);
  return File(found, *std::move(real_path));
}

FileResult<File> File::OpenReal(std::string real_path, int flags, unsigned permissions) {
  if (const FileError fault = InjectedFault(FileOperation::Open, real_path); fault != FileError::None) return fault;
  const PathAt at = InSeenFolder(real_path);
  const int descriptor = openat(at.Directory, at.Name, flags | O_CLOEXEC, permissions);
  if (descriptor < 0) return errno == EEXIST ? FileError::FileExists : LastError(real_path);
  return File(descriptor, std::move(real_path));
}

FileResult<std::string> File::ReadAt(int64_t offset, size_t length) const {
  // A read is sized by what it finds as far as its first block; only one that fills it looks at the file's size, so
  // as not to make room for what is not there. A small file costs no look.
  constexpr size_t kReadUnsized = 4096;
  if (offset < 0) return FileError::DeviceFault;
  std::string data(std::min(length, kReadUnsized), '\0');
  size_t done = 0;
  // A file gives less than was asked only at its end, which another read would cost a trip to learn on a network
  // file system.
  const auto fill = [&]() -> FileError {
    while (done < data.size()) {
      const size_t wanted = data.size() - done;
      const ssize_t got = pread(descriptor_, data.data() + done, wanted, offset + done);
      if (got < 0 && errno == EISDIR) return FileError::AccessDenied;
      if (got < 0 && errno != EINTR) return LastError(real_path_);
      if (got > 0) done += got;
      if (got >= 0 && static_cast<size_t>(got) < wanted) break;
    }
    return FileError::None;
  };
  if (const FileError error = fill(); error != FileError::None) return error;
  if (done == kReadUnsized && length > kReadUnsized) {
    struct stat status = {};
    if (fstat(descriptor_, &status) != 0) return LastError(real_path_);
    const int64_t left = std::max<int64_t>(status.st_size - offset, static_cast<int64_t>(kReadUnsized));
    data.resize(std::min<uint64_t>(length, static_cast<uint64_t>(left)));
    if (const FileError error = fill(); error != FileError::None) return error;
  }
  data.resize(done);
  return data;
}

FileStatus File::Write(std::string_view data) {
  return WriteAll(real_path_, data,
                  [&](std::string_view rest, size_t) { return write(descriptor_, rest.data(), rest.size()); });
}

FileStatus File::WriteAt(int64_t offset, std::string_view data) {
  return WriteAll(real_path_, data, [&](std::string_view rest, size_t done) {
    return pwrite(descriptor_, rest.data(), rest.size(), offset + done);
  });
}

FileStatus File::Truncate(int64_t size) {
  return ftruncate(descriptor_, size) == 0 ? FileError::None : LastError(real_path_);
}

FileStatus File::Flush() {
  if (const FileError fault = InjectedFault(FileOperation::Flush, real_path_); fault != FileError::None) return fault;
  return fsync(descriptor_) == 0 ? FileError::None : LastError(real_path_);
}

FileStatus File::SetModifiedTime(FileTime time) {
  return system_calls::SetModifiedTime(descriptor_, time) ? FileError::None : LastError(real_path_);
}

FileResult<FileInfo> File::Info() const {
  auto info = system_calls::Describe(descriptor_, "");
  if (!info) return LastError(real_path_);
  info->Name = GetFileNameFromPath(real_path_);
  return *std::move(info);
}

FileStatus File::LockExclusively(Milliseconds timeout) {
  FileStatus status;
  system_calls::Poll(timeout, [&] {
    status = flock(descriptor_, LOCK_EX | LOCK_NB) == 0 ? FileError::None : LastError(real_path_);
    return status.Error() != FileError::SharingViolation;
  });
  return status;
}

unsigned long File::LinkCount() const {
  struct stat status = {};
  return fstat(descriptor_, &status) == 0 ? status.st_nlink : 1;
}

bool File::IsStillLinked() const { return StatusWhileLinked().has_value(); }

std::optional<File::LinkedStatus> File::StatusWhileLinked() const {
  struct stat open_file = {};
  struct stat named_file = {};
  const PathAt at = InSeenFolder(real_path_);
  if (fstat(descriptor_, &open_file) != 0 || fstatat(at.Directory, at.Name, &named_file, 0) != 0 ||
      open_file.st_ino != named_file.st_ino) {
    return std::nullopt;
  }
  return LinkedStatus{.Links = open_file.st_nlink, .Size = open_file.st_size};
}

WorkingCopy::WorkingCopy(File file, std::string target, const ReplaceOptions& options)
    : file_(std::move(file)), target_(std::move(target)), options_(options) {}

FileResult<WorkingCopy> WorkingCopy::Begin(std::string_view path, const ReplaceOptions& options) {
  auto target = options.NewName ? PathAsGiven(path) : RealPath(path);
  if (!target) return target.Error();
  bool respelt = !options.NewName;
  const unsigned permissions = options.OwnerOnly ? kOwnerPermissions : kSharedPermissions;
  while (true) {
    auto file = File::OpenReal(WorkingCopyPath(*target), O_WRONLY | O_CREAT | O_NOFOLLOW, permissions);
    // A new name is spelt as given, and its folder looked up in other spellings only where that one is missing.
    if (!file && !respelt && (file.Error() == FileError::FileNotFound || file.Error() == FileError::PathNotFound)) {
      respelt = true;
      target = RealPath(path);
      if (!target) return target.Error();
      continue;
    }
    if (!file) return file.Error();
    if (const FileStatus locked = file->LockExclusively(kTurnTimeout); !locked) return locked.Error();
    const auto status = file->StatusWhileLinked();
    if (!status) continue;  // the writer before us has renamed it
    // Where a new name is made as a second link, a crash between the link and the removal of the copy's name leaves
    // the copy as another name of the new file, which must not be emptied.
    if (status->Links > 1) {
      Unlink(file->real_path_);
      continue;
    }

    // A crash may have left something in it.
    if (const FileStatus emptied = status->Size > 0 ? file->Truncate(0) : FileStatus(); !emptied)
      return emptied.Error();
    held_copies().Hold(file->real_path_);
    return WorkingCopy(*std::move(file), *std::move(target), options);
  }
}

WorkingCopy::~WorkingCopy() {
  if (file_.descriptor_ < 0 || committed_) return;
  Unlink(file_.real_path_);
  held_copies().Drop(file_.real_path_);
}

// Small pieces go to the file together: on a network file system each write is a trip to the server.
void WorkingCopy::Write(std::string_view data) {
  if (!status_) return;
  if (gathered_.size() + data.size() <= kGatheredWrites) {
    gathered_.append(data);
    return;
  }
  WriteGathered();
  if (status_) WriteOut(data);
}

void WorkingCopy::WriteGathered() {
  if (!status_ || gathered_.empty()) return;
  std::string pieces = std::exchange(gathered_, {});
  const bool first = written_ == 0;
  WriteOut(pieces);
  if (first && status_) whole_ = std::move(pieces);
}

std::optional<std::string_view> WorkingCopy::WrittenWhole() const {
  if (!status_ || !gathered_.empty() || whole_.empty() || static_cast<int64_t>(whole_.size()) != written_) {
    return std::nullopt;
  }
  return whole_;
}

// A large copy is handed to the disk as it grows, so that its flush at the end, which a durable answer waits for,
// finds little left to write. Starting the writes waits for none of them.
void WorkingCopy::WriteOut(std::string_view data) {
  status_ = file_.Write(data);
  written_ += static_cast<int64_t>(data.size());
  if (status_ && options_.Flush && written_ - handed_to_disk_ >= kHandedToDiskInSteps) {
    sync_file_range(file_.descriptor_, handed_to_disk_, written_ - handed_to_disk_, SYNC_FILE_RANGE_WRITE);
    handed_to_disk_ = written_;
  }
}

FileStatus WorkingCopy::FlushAhead(FileTime modified) {
  if (committed_) return status_;
  WriteGathered();
  if (status_) status_ = file_.SetModifiedTime(modified);
  if (status_ && options_.Flush) status_ = file_.Flush();
  if (status_) flushed_with_ = modified;
  return status_;
}

FileStatus WorkingCopy::Place(bool flush_directory) {
  using system_calls::IfTaken;
  if (committed_) return status_;
  WriteGathered();
  const bool flushed = flushed_with_ && (!options_.Modified || *options_.Modified == *flushed_with_);
  if (status_ && options_.Modified && !flushed) status_ = file_.SetModifiedTime(*options_.Modified);
  if (status_ && options_.Flush && !flushed) status_ = file_.Flush();
  if (status_) {
    status_ = system_calls::Rename(file_.real_path_, target_, options_.MustBeNew ? IfTaken::Fail : IfTaken::Replace);
  }
  committed_ = static_cast<bool>(status_);
  if (committed_) held_copies().Drop(file_.real_path_);
  if (status_ && options_.Flush && flush_directory) status_ = system_calls::FlushParent(target_);
  return status_;
}

FileStatus WorkingCopy::Commit() { return Place(true); }

FileStatus WorkingCopy::Commit(std::string_view path, FileTime modified) {
  if (committed_) return status_;
  if (!CommitLeavingDirectory(path, modified, false) || !options_.Flush) return status_;
  return status_ = system_calls::FlushParent(target_);
}

FileStatus WorkingCopy::CommitLeavingDirectory(std::string_view path, FileTime modified, bool new_name) {
  if (committed_) return status_;
  // A new name beside its copy needs no look at the disk: the copy's folder has the spelling found for it.
  auto target = PathAsGiven(path);
  if (target && (!new_name || GetParentFromPath(*target) != GetParentFromPath(file_.real_path_))) {
    target = RealPath(path);
  }
  if (!target) return target.Error();
  target_ = *std::move(target);
  options_.Modified = modified;
  return Place(false);
}

FileStatus FlushDirectory(std::string_view directory) {
  // The entry of any name in it stands for the directory's own flush. The spelling as given first: another is looked
  // for only where that finds nothing.
  return OnPathAsGivenFirst(
      directory, [](const std::string& real_path) { return system_calls::FlushParent(JoinPath(real_path, ".")); });
}

FileResult<DirectoryFlush> DirectoryFlush::Open(std::string_view directory) {
  int descriptor = -1;
  std::string entry;
  const FileStatus opened = OnPathAsGivenFirst(directory, [&](const std::string& real_path) -> FileStatus {
    entry = JoinPath(real_path, ".");
    descriptor = system_calls::OpenParentToFlush(entry);
    return descriptor >= 0 ? FileError::None : LastError(real_path);
  });
  if (!opened) return opened.Error();
  return DirectoryFlush(descriptor, std::move(entry));
}

DirectoryFlush::~DirectoryFlush() {
  if (descriptor_ >= 0) close(descriptor_);
}

FileStatus DirectoryFlush::Flush() {
  if (descriptor_ < 0) return FileError::InvalidName;
  return system_calls::FlushOpenedParent(std::exchange(descriptor_, -1), real_path_);
}

std::optional<std::string_view> WorkingCopyTarget(std::string_view name) {
  if (name.size() <= 1 + kWorkingCopySuffix.size() || name.front() != '_' || !name.ends_with(kWorkingCopySuffix)) {
    return std::nullopt;
  }
  return name.substr(1, name.size() - 1 - kWorkingCopySuffix.size());
}

// A writer holds its copy's lock from `Begin` until the copy is renamed or removed, so that taking the lock
// proves that no writer is left. A copy that a writer has just created, and not yet locked, it finds unlinked
// once it has the lock, and begins again.
WorkingCopyState WorkingCopy::TakeAbandoned(std::string_view path, bool remove) {
  const auto real_path = PathAsGiven(path);
  if (!real_path || held_copies().IsHeld(*real_path)) return WorkingCopyState::Held;
  auto file = File::OpenReal(*real_path, O_RDONLY | O_NOFOLLOW, kSharedPermissions);
  if (!file) return file.Error() == FileError::FileNotFound ? WorkingCopyState::Gone : WorkingCopyState::Held;
  if (flock(file->descriptor_, LOCK_EX | LOCK_NB) != 0 || !file->IsStillLinked()) return WorkingCopyState::Held;
  return !remove || Unlink(*real_path) ? WorkingCopyState::Abandoned : WorkingCopyState::Held;
}

WorkingCopyState StateOfWorkingCopy(std::string_view path) { return WorkingCopy::TakeAbandoned(path, false); }

bool IsAbandonedWorkingCopy(std::string_view path) { return StateOfWorkingCopy(path) == WorkingCopyState::Abandoned; }

bool RemoveAbandonedWorkingCopy(std::string_view path) {
  return WorkingCopy::TakeAbandoned(path, true) == WorkingCopyState::Abandoned;
}

FileStatus ReplaceFile(std::string_view path, std::string_view data, const ReplaceOptions& options) {
  auto copy = WorkingCopy::Begin(path, options);
  if (!copy) return copy.Error();
  copy->Write(data);
  return copy->Commit();
}

FileResult<std::string> ReadFile(std::string_view path, size_t limit) {
  const auto file = File::Open(path, OpenMode::Read);
  if (!file) return file.Error();
  return file->ReadAt(0, limit);
}

FileStatus AppendToFile(std::string_view path, std::string_view data) {
  auto file = File::Open(path, OpenMode::Append);
  if (!file) return file.Error();
  return file->Write(data);
}

}  // namespace ombrelin
