/*
 * Each public function turns a path into its real spelling, then makes the system calls relative
 * to whatever directory `InSeenFolder` yields, and reports the outcome as a `FileStatus` or
 * `FileResult`. Looks and time changes try the spelling as given first and search for another only
 * when that finds nothing. Moves and directory removals call `ForgetSeenFolders` before and after
 * the change, because remembered folders may no longer stand where their paths say. Copies go
 * through a `WorkingCopy`, so a half-made target is never seen.
 */
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/ascii.h"
#include "platform/seen_folders.h"
#include "platform/system_calls.h"

namespace ombrelin {
namespace {

using system_calls::Attributes;
using system_calls::Describe;
using system_calls::FlushParent;
using system_calls::ForEachEntry;
using system_calls::IfTaken;
using system_calls::LastError;

// 1 MiB. `CopyFile` also takes a block shorter than this as the end of the source.
constexpr size_t kCopyBlockSize = 1 << 20;

// Runs `operation` only when the path resolves; otherwise the resolver's error is the result and
// nothing on disk is touched.
template <typename Operation>
FileStatus OnRealPath(std::string_view path, Operation operation) {
  const auto real_path = RealPath(path);
  return real_path ? operation(*real_path) : FileStatus(real_path.Error());
}

// `flags` as for `unlinkat`: `AT_REMOVEDIR` for an empty directory, 0 for anything else.
FileStatus Remove(const std::string& real_path, int flags) {
  const FileError fault = system_calls::InjectedFault(FileOperation::Remove, real_path);
  if (fault != FileError::None) return fault;
  const PathAt at = InSeenFolder(real_path);
  return unlinkat(at.Directory, at.Name, flags) == 0 ? FileError::None : LastError(real_path);
}

// Works depth first. Names are gathered before anything is removed, since removing entries during
// a directory walk may upset the walk. A failure does not stop the loop: the other entries still
// go, and the last error is the one returned.
FileStatus RemoveTree(const std::string& real_path) {
  struct stat status = {};
  const PathAt at = InSeenFolder(real_path);
  // Without `AT_SYMLINK_NOFOLLOW` a link to a directory would pass for the directory, and the
  // contents of its target would be deleted.
  if (fstatat(at.Directory, at.Name, &status, AT_SYMLINK_NOFOLLOW) != 0) return LastError(real_path);
  if (!S_ISDIR(status.st_mode)) return Remove(real_path, 0);

  std::vector<std::string> names;
  FileStatus result = ForEachEntry(real_path, [&](int, const char* name, unsigned char) { names.emplace_back(name); });
  for (const std::string& name : names) {
    // An entry that is already gone counts as removed, so another process clearing the same tree
    // causes no failure.
    if (const FileStatus removed = RemoveTree(real_path + '/' + name); !removed && !removed.NotFound())
      result = removed;
  }
  // After a failed child the directory cannot be empty, so the child's error is returned rather
  // than a less telling one about the directory.
  return result ? Remove(real_path, AT_REMOVEDIR) : result;
}

FileStatus MakeDirectory(const std::string& real_path) {
  // As the system would, a directory that is there already is no fault.
  const FileError fault = system_calls::InjectedFault(FileOperation::MakeDirectory, real_path);
  // An injected fault counts only where nothing exists yet. Otherwise `mkdirat` runs and reports
  // the existing entry itself.
  if (fault != FileError::None && !system_calls::IsThere(real_path)) return fault;
  const PathAt at = InSeenFolder(real_path);
  if (mkdirat(at.Directory, at.Name, 0777) == 0) return FlushParent(real_path);
  // For `mkdirat`, ENOENT means that a parent is missing. `MakeDirectories` relies on getting
  // exactly `PathNotFound` for this.
  return errno == ENOENT ? FileError::PathNotFound : LastError(real_path);
}

// Tries the deepest directory first and climbs only on `PathNotFound`. With only "/a" present,
// "/a/b/c" fails, "/a/b" is made, then "/a/b/c" is tried again. When the parent exists, no
// ancestor is touched.
FileStatus MakeDirectories(const std::string& real_path) {
  FileStatus status = MakeDirectory(real_path);
  const std::string parent(GetParentFromPath(real_path));
  if (status.Error() == FileError::PathNotFound && !parent.empty()) {
    status = MakeDirectories(parent);
    if (status) status = MakeDirectory(real_path);
  }
  // The name may be taken by a file, or by a directory that another process made a moment ago.
  // Only a directory counts as success.
  if (status.Error() != FileError::AlreadyExists) return status;
  const auto info = Describe(real_path);
  return info && info->IsDirectory ? FileStatus() : status;
}

FileStatus Move(std::string_view from, std::string_view to, IfTaken if_taken) {
  const auto source = RealPath(from);
  auto target = RealPath(to);
  if (!source || !target) return FileError::InvalidName;
  // Both paths resolve to the spelling on disk: with "note" there, a move from "note" to "Note"
  // gives "note" twice. The last segment is therefore taken again from `to`.
  if (*source == *target) *target = JoinPath(GetParentFromPath(*target), GetFileNameFromPath(to));  // a change of case
  // Still equal means that there is nothing to rename, so the result only says whether the source
  // can be found.
  if (*source == *target) return GetFileInfo(from).Error();
  ForgetSeenFolders();
  const FileStatus moved = system_calls::Rename(*source, *target, if_taken);
  ForgetSeenFolders();  // a folder moved away leaves its descriptors pointing at it
  return moved ? FlushParent(*target) : moved;
}

bool IsOfKind(bool is_directory, EntryKind kind) {
  return kind == EntryKind::Any || is_directory == (kind == EntryKind::Directories);
}

// The type from the directory walk settles plain files and directories without a system call.
// Others, such as links or entries of unknown type, need `Describe`; one that cannot be described
// matches neither kind.
bool IsEntryOfKind(int directory, const char* name, unsigned char type, EntryKind kind,
                   Attributes attributes = Attributes::Asked) {
  if (kind == EntryKind::Any || type == DT_DIR || type == DT_REG) return IsOfKind(type == DT_DIR, kind);
  const auto info = Describe(directory, name, attributes);
  return info && IsOfKind(info->IsDirectory, kind);
}

}  // namespace

namespace {

// The description, and whether it was found under the path as given.
FileResult<FileInfo> Look(std::string_view path, bool& as_spelt) {
  // Most paths are spelt as on disk, and then one look is enough.
  as_spelt = false;
  const auto as_given = PathAsGiven(path);
  if (!as_given) return as_given.Error();
  if (auto info = Describe(*as_given)) {
    as_spelt = true;
    return *std::move(info);
  }
  // `errno` is still that of the failed `Describe`, so no call may come between. Only ENOENT
  // justifies the search for another spelling.
  if (errno != ENOENT) return LastError(*as_given);
  bool has_parent = false;
  const auto real_path = RealPathOfMissing(path, &has_parent);
  if (!real_path) return real_path.Error();
  // Spelt the same on disk, it was not there at the first look either.
  if (*real_path == *as_given) {
    if (has_parent) return FileError::FileNotFound;
    // The search may have changed `errno`, which `LastError` reads.
    errno = ENOENT;
    return LastError(*real_path);
  }
  auto info = Describe(*real_path);
  if (!info) return LastError(*real_path);
  return *std::move(info);
}

}  // namespace

FileResult<FileInfo> GetFileInfo(std::string_view path) {
  bool as_spelt = false;
  return Look(path, as_spelt);
}

bool IsFolder(std::string_view path) {
  const auto as_given = PathAsGiven(path);
  if (!as_given) return false;
  if (IsSeenFolder(*as_given)) return true;
  bool as_spelt = false;
  const auto info = Look(path, as_spelt);
  // Noted only when found under the spelling given, because that is the spelling `IsSeenFolder` is
  // asked about above.
  if (info && info->IsDirectory && as_spelt) NoteSeenFolder(*as_given);
  return info && info->IsDirectory;
}

bool IsSettledVersion(const FileInfo& info) {
  // Many ticks of the coarse clock with which the kernel stamps local files, and short enough that the reads which
  // follow a change pay little for looking at it again.
  constexpr int64_t kSettledAfter = 100'000'000;
  // Ticks are 100 ns each, hence the factor. An entry changed 40 ms ago is unsettled, one changed
  // 250 ms ago is settled. The later of the two stamps counts, because the modified time can be
  // set back while the change time cannot.
  const int64_t now = (Now().Ticks - kUnixEpoch.Ticks) * 100;
  return std::max(info.ModifiedNanoseconds, info.ChangedNanoseconds) < now - kSettledAfter;
}

FileStatus SetFileModifiedTime(std::string_view path, FileTime time) {
  // The spelling as given first, as for a look: another is looked for only where that finds nothing.
  return OnPathAsGivenFirst(path, [&](const std::string& real_path) -> FileStatus {
    return system_calls::SetModifiedTime(real_path, time) ? FileError::None : LastError(real_path);
  });
}

// Flags of 0 make `unlinkat` refuse a directory, so no seen folder can vanish here and none need
// be forgotten.
FileStatus RemoveFile(std::string_view path) {
  return OnRealPath(path, [](const std::string& real_path) { return Remove(real_path, 0); });
}

FileStatus MoveFile(std::string_view from, std::string_view to) { return Move(from, to, IfTaken::Fail); }

FileStatus MoveFileOver(std::string_view from, std::string_view to) { return Move(from, to, IfTaken::Replace); }

FileStatus RenameListedEntry(std::string_view directory, std::string_view listed_name, std::string_view new_name) {
  const auto parent = RealPath(directory);
  const auto target = RealPath(JoinPath(directory, new_name));
  // The listed name is joined as it is, without passing the path rule, so a slash or ".." must be
  // refused to keep the rename inside `directory`.
  const bool is_entry = listed_name.find('/') == std::string_view::npos && listed_name != "..";
  if (!parent || !target || !is_entry || !IsPlainName(new_name)) return FileError::InvalidName;
  ForgetSeenFolders();
  const FileStatus moved = system_calls::Rename(*parent + '/' + std::string(listed_name), *target, IfTaken::Fail);
  ForgetSeenFolders();
  return moved ? FlushParent(*target) : moved;
}

FileStatus CopyFile(std::string_view from, std::string_view to, const ReplaceOptions& options) {
  const auto source = File::Open(from, OpenMode::Read);
  if (!source) return source.Error();
  // Taken from the open file, not from the path, so the time belongs to the bytes being read even
  // if the name is replaced meanwhile.
  const auto info = source->Info();
  if (!info) return info.Error();

  ReplaceOptions copy_options = options;
  copy_options.Modified = options.Modified.value_or(info->Modified);
  auto copy = WorkingCopy::Begin(to, copy_options);
  if (!copy) return copy.Error();
  // A source of 2.5 MiB gives two full blocks and one of 524,288 bytes, which commits. One of
  // exactly 1 MiB needs a second, empty read to show its end. Returning on a read error drops the
  // uncommitted copy.
  for (int64_t offset = 0;; offset += kCopyBlockSize) {
    const auto block = source->ReadAt(offset, kCopyBlockSize);
    if (!block) return block.Error();
    copy->Write(*block);
    if (block->size() < kCopyBlockSize) return copy->Commit();
  }
}

FileStatus CreateDirectory(std::string_view path) { return OnRealPath(path, MakeDirectory); }

FileStatus CreateDirectories(std::string_view path) { return OnRealPath(path, MakeDirectories); }

FileStatus RemoveDirectory(std::string_view path) {
  ForgetSeenFolders();
  const FileStatus removed =
      OnRealPath(path, [](const std::string& real_path) { return Remove(real_path, AT_REMOVEDIR); });
  ForgetSeenFolders();
  return removed;
}

// Entries that vanish below the top are forgiven, but a `path` that is itself missing is reported
// as a failure.
FileStatus RemoveRecursively(std::string_view path) {
  ForgetSeenFolders();
  const FileStatus removed = OnRealPath(path, RemoveTree);
  ForgetSeenFolders();
  return removed;
}

FileResult<std::vector<std::string>> ListNames(std::string_view directory, std::string_view pattern, EntryKind kind) {
  std::vector<std::string> names;
  const FileStatus status = OnRealPath(directory, [&](const std::string& real_path) {
    return ForEachEntry(real_path, [&](int descriptor, const char* name, unsigned char type) {
      // The pattern goes first because the test of the kind may cost a system call.
      if (MatchesPattern(name, pattern) && IsEntryOfKind(descriptor, name, type, kind)) names.emplace_back(name);
    });
  });
  if (!status) return status.Error();
  std::ranges::sort(names, LessNoCase());
  return names;
}

FileResult<std::vector<FileInfo>> ListDirectory(std::string_view directory, std::string_view pattern, EntryKind kind,
                                                ListingOrder order) {
  std::vector<FileInfo> entries;
  const FileStatus status = OnRealPath(directory, [&](const std::string& real_path) {
    // Chosen once for the directory and used for both the kind and the description, so that both
    // judge an entry by the same source.
    const auto attributes = WalkBringsAttributes(real_path) ? Attributes::AsWalked : Attributes::Asked;
    return ForEachEntry(real_path, [&](int descriptor, const char* name, unsigned char type) {
      if (!MatchesPattern(name, pattern) || !IsEntryOfKind(descriptor, name, type, kind, attributes)) return;
      // An entry that vanishes between the walk and this look is left out; the listing still
      // succeeds.
      if (auto info = Describe(descriptor, name, attributes)) entries.push_back(*std::move(info));
    });
  });
  if (!status) return status.Error();
  if (order == ListingOrder::ByName) std::ranges::sort(entries, LessNoCase(), &FileInfo::Name);
  return entries;
}

}  // namespace ombrelin
