#include "platform/system_calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>

#include "platform/paths.h"
#include "platform/seen_folders.h"
#include "platform/socket.h"

namespace ombrelin {
namespace {

constexpr int64_t kNanosecondsPerSecond = 1'000'000'000;
constexpr int64_t kNanosecondsPerTick = 100;

std::atomic<bool> faults_on = false;
std::recursive_mutex fault_mutex;
FileFaultHook fault_hook;

std::string Parent(const std::string& real_path) {
  const size_t slash = real_path.rfind('/');
  return slash == std::string::npos ? "." : real_path.substr(0, std::max<size_t>(slash, 1));
}

// Unsigned, because a time far in the future may wrap; these are only compared for equality.
int64_t Nanoseconds(const statx_timestamp& time) {
  return static_cast<int64_t>(static_cast<uint64_t>(time.tv_sec) * kNanosecondsPerSecond + time.tv_nsec);
}

FileTime ToTicks(const statx_timestamp& time) {
  return {kUnixEpoch.Ticks + time.tv_sec * kTicksPerSecond + time.tv_nsec / kNanosecondsPerTick};
}

FileInfo Described(const struct statx& status, std::string_view name) {
  return FileInfo{
      .Name = std::string(name),
      .IsDirectory = S_ISDIR(status.stx_mode),
      .Size = static_cast<int64_t>(status.stx_size),
      .Modified = ToTicks(status.stx_mtime),
      .Created = ToTicks(status.stx_mask & STATX_BTIME ? status.stx_btime : status.stx_mtime),
      .Accessed = ToTicks(status.stx_atime),
      .Inode = status.stx_ino,
      .ModifiedNanoseconds = Nanoseconds(status.stx_mtime),
      .ChangedNanoseconds = Nanoseconds(status.stx_ctime),
  };
}

}  // namespace

void SetFileFaultHook(FileFaultHook hook) {
  const std::lock_guard lock(fault_mutex);
  fault_hook = std::move(hook);
  faults_on = fault_hook != nullptr;
}

namespace system_calls {

FileError LastError(const std::string& real_path) {
  switch (errno) {
    case ENOENT:
    case ESTALE:  // a network file system's word for a file that another machine removed
      return IsThere(Parent(real_path)) ? FileError::FileNotFound : FileError::PathNotFound;
    case ENOTDIR:
      return FileError::PathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return FileError::AccessDenied;
    case EBUSY:
    case EWOULDBLOCK:
      return FileError::SharingViolation;
    case EEXIST:
      return FileError::AlreadyExists;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return FileError::DiskFull;
    case ENOTEMPTY:
      return FileError::DirectoryNotEmpty;
    case ENAMETOOLONG:
      return FileError::NameTooLong;
    default:
      return FileError::DeviceFault;
  }
}

FileError InjectedFault(FileOperation operation, std::string_view real_path) {
  if (!faults_on) return FileError::None;
  const std::lock_guard lock(fault_mutex);
  return fault_hook ? fault_hook(operation, real_path) : FileError::None;
}

bool IsThere(const std::string& real_path) {
  if (KeptFolderDescriptor(real_path) >= 0) return Describe(real_path).has_value();
  const PathAt at = InSeenFolder(real_path);
  return faccessat(at.Directory, at.Name, F_OK, 0) == 0;
}

bool Unlink(const std::string& real_path) {
  const PathAt at = InSeenFolder(real_path);
  return unlinkat(at.Directory, at.Name, 0) == 0;
}

bool Link(const std::string& from, const std::string& to) {
  const PathAt source = InSeenFolder(from);
  const PathAt target = InSeenFolder(to);
  return linkat(source.Directory, source.Name, target.Directory, target.Name, 0) == 0;
}

std::optional<FileInfo> Describe(const std::string& real_path) {
  const std::string_view folder = std::string_view(real_path).substr(0, real_path.find_last_not_of('/') + 1);
  if (const int kept = KeptFolderDescriptor(folder); kept >= 0) {
    // The folder that the request holds is asked about through its descriptor: no walk to its name. One that was
    // removed meanwhile may still be described by a local descriptor, with no links left.
    struct statx status = {};
    const bool described = statx(kept, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &status) == 0;
    if (!described || status.stx_nlink == 0) {
      if (described || errno == ESTALE) errno = ENOENT;
      return std::nullopt;
    }
    return Described(status, GetFileNameFromPath(folder));
  }
  const PathAt at = InSeenFolder(real_path);
  if (!WalkBringsAttributes(real_path)) return Describe(at.Directory, at.Name);
  // The walk to the name brings its attributes, which are then taken as they came: one trip. A folder found so is
  // kept for the request's later calls in it and looks at it.
  const int descriptor = openat(at.Directory, at.Name, O_PATH | O_CLOEXEC);
  if (descriptor < 0) return std::nullopt;
  auto info = Describe(descriptor, "", Attributes::AsWalked, GetFileNameFromPath(folder));
  if (info && info->IsDirectory) {
    KeepFolderDescriptor(folder, descriptor);
  } else {
    close(descriptor);
  }
  return info;
}

std::optional<FileInfo> Describe(int directory, const char* name, Attributes attributes,
                                 std::optional<std::string_view> as_named) {
  struct statx status = {};
  const int flags = AT_EMPTY_PATH | (attributes == Attributes::AsWalked ? AT_STATX_DONT_SYNC : 0);
  if (statx(directory, name, flags, STATX_BASIC_STATS | STATX_BTIME, &status) != 0) return std::nullopt;
  return Described(status, as_named.value_or(GetFileNameFromPath(name)));
}

FileStatus ForEachEntry(const std::string& real_directory,
                        const std::function<void(int directory, const char* name, unsigned char type)>& visit,
                        std::optional<FileInfo>* version) {
  // Read in large steps straight from the system: a directory stream would look at the directory once more first.
  constexpr size_t kStep = 64 * 1024;
  // A folder that the request holds is opened through its descriptor, with no walk to its name.
  const std::string_view folder = std::string_view(real_directory).substr(0, real_directory.find_last_not_of('/') + 1);
  const int kept = KeptFolderDescriptor(folder);
  const PathAt at = kept >= 0 ? PathAt{.Directory = kept, .Name = "."} : InSeenFolder(real_directory);
  const Descriptor open(openat(at.Directory, at.Name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!open) return errno == ENOENT || errno == ESTALE ? FileError::PathNotFound : LastError(real_directory);
  const int descriptor = open.Number();
  if (version) *version = Describe(descriptor, "");
  const auto buffer = std::make_unique_for_overwrite<char[]>(kStep);
  while (true) {
    const ssize_t length = getdents64(descriptor, buffer.get(), kStep);
    if (length == 0) return FileError::None;
    if (length < 0 && errno == EINTR) continue;
    // A directory removed since it was opened: gone, as it would be to a walk to it.
    if (length < 0 && (errno == ENOENT || errno == ESTALE)) return FileError::PathNotFound;
    if (length < 0) return LastError(real_directory);
    for (ssize_t offset = 0; offset < length;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer.get() + offset);
      offset += entry->d_reclen;
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") visit(descriptor, entry->d_name, entry->d_type);
    }
  }
}

// For file systems that cannot rename without replacing (network and FUSE ones say EINVAL): a file gets its new name
// as a second link, which the system makes only where the name is free, and then loses its old one; a directory
// takes the place of an empty one made for it, which only the first to make it gets.
int RenameWhereFree(const std::string& from, const std::string& to) {
  const PathAt source = InSeenFolder(from);
  const PathAt target = InSeenFolder(to);
  struct stat status = {};
  if (fstatat(source.Directory, source.Name, &status, AT_SYMLINK_NOFOLLOW) != 0) return -1;
  if (!S_ISDIR(status.st_mode)) {
    if (linkat(source.Directory, source.Name, target.Directory, target.Name, 0) != 0) return -1;
    return unlinkat(source.Directory, source.Name, 0);
  }
  if (mkdirat(target.Directory, target.Name, 0700) != 0) return -1;
  if (renameat(source.Directory, source.Name, target.Directory, target.Name) == 0) return 0;
  const int error = errno;
  unlinkat(target.Directory, target.Name, AT_REMOVEDIR);
  errno = error;
  return -1;
}

FileStatus Rename(const std::string& from, const std::string& to, IfTaken if_taken) {
  if (const FileError fault = InjectedFault(FileOperation::Rename, to); fault != FileError::None) return fault;
  const unsigned flags = if_taken == IfTaken::Fail ? RENAME_NOREPLACE : 0;
  const PathAt source = InSeenFolder(from);
  const PathAt target = InSeenFolder(to);
  if (renameat2(source.Directory, source.Name, target.Directory, target.Name, flags) == 0) return {};
  if (if_taken == IfTaken::Fail && errno == EINVAL && RenameWhereFree(from, to) == 0) return {};
  const FileError error = LastError(from);
  const bool target_has_no_parent = error == FileError::FileNotFound && IsThere(from);
  return target_has_no_parent ? FileError::PathNotFound : error;
}

FileStatus FlushParent(const std::string& real_path) {
  const int descriptor = OpenParentToFlush(real_path);
  if (descriptor < 0) return LastError(Parent(real_path));
  return FlushOpenedParent(descriptor, real_path);
}

int OpenParentToFlush(const std::string& real_path) {
  const std::string parent = Parent(real_path);
  const PathAt at = InSeenFolder(parent);
  return openat(at.Directory, at.Name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

FileStatus FlushOpenedParent(int descriptor, const std::string& real_path) {
  // Some file systems cannot flush a directory, and say so with EINVAL.
  const FileStatus status = fsync(descriptor) == 0 || errno == EINVAL ? FileError::None : LastError(Parent(real_path));
  close(descriptor);
  return status;
}

namespace {

bool SetModifiedTime(int directory, const char* name, FileTime time) {
  const int64_t ticks = std::max<int64_t>(time.Ticks, 0);
  const timespec times[] = {
      {.tv_sec = 0, .tv_nsec = UTIME_OMIT},
      {.tv_sec = ticks / kTicksPerSecond - kUnixEpoch.Ticks / kTicksPerSecond,
       .tv_nsec = ticks % kTicksPerSecond * kNanosecondsPerTick},
  };
  return (name ? utimensat(directory, name, times, 0) : futimens(directory, times)) == 0;
}

}  // namespace

bool SetModifiedTime(const std::string& real_path, FileTime time) {
  const PathAt at = InSeenFolder(real_path);
  return SetModifiedTime(at.Directory, at.Name, time);
}

bool SetModifiedTime(int descriptor, FileTime time) { return SetModifiedTime(descriptor, nullptr, time); }

bool Poll(Milliseconds timeout, const std::function<bool()>& attempt) {
  constexpr Microseconds kFirstPause(50);
  constexpr Microseconds kLongestPause(2000);
  const int64_t start = TickCount();
  for (Microseconds pause = kFirstPause; !attempt(); pause = std::min(pause * 3 / 2, kLongestPause)) {
    if (TickCount() - start >= timeout.count()) return false;
    Sleep(pause);
  }
  return true;
}

}  // namespace system_calls
}  // namespace ombrelin
