/*
 * Turns the platform's detailed file results into plain answers: a bool, an optional, a zero or,
 * in parts of `FileManagement`, an exception. Queries rest on a fresh look at the file, and
 * whole-file writes go through `ReplaceFile`. The retry functions repeat a single attempt and ask
 * `WaitingMayCure` whether another is worth the wait. Nothing is remembered between calls.
 */
#include "foundation/files.h"

#include <algorithm>

#include "foundation/dates.h"
#include "foundation/debug_log.h"
#include "foundation/errors.h"
#include "foundation/strings.h"

namespace ombrelin {
namespace {

constexpr size_t kLongestRemovedPath = 512;
constexpr int64_t kFirstPlainCreationTime = 1'396'310'401;

// A denial here comes from the folder's rights, a read-only disk or a directory in the way, none of which a wait
// mends.
bool WaitingMayCure(const FileStatus& status) {
  return status.Error() == FileError::SharingViolation || status.Error() == FileError::DeviceFault;
}

Milliseconds LengthOf(AgeUnit unit) {
  using std::chrono::days;
  constexpr Milliseconds kLengths[] = {
      days(365), days(30), days(1), std::chrono::hours(1), std::chrono::minutes(1), Seconds(1), Milliseconds(1)};
  // The table has to keep the order of `AgeUnit`, which starts at 1: `Days` is 3 and picks index
  // 2, one day.
  return kLengths[static_cast<int>(unit) - 1];
}

}  // namespace

bool FileExists(std::string_view path) {
  const auto info = GetFileInfo(path);
  // Only a missing file or an impossible name counts as absent. Any other error, a sharing
  // violation for example, still answers true.
  return !info.NotFound() && info.Error() != FileError::InvalidName && info.Error() != FileError::NameTooLong;
}

bool FolderExists(std::string_view path) { return IsFolder(path); }

// Unlike `FileExists`, this answers false whenever the information cannot be had, whatever the
// reason.
bool FileOrFolderExists(std::string_view path) { return static_cast<bool>(GetFileInfo(path)); }

std::optional<int64_t> GetFileSize(std::string_view path) {
  const auto info = GetFileInfo(path);
  return info ? std::optional(info->Size) : std::nullopt;
}

std::optional<int64_t> GetFolderIndexFileSize(std::string_view folder) {
  return GetFileSize(JoinPath(folder, "_index.xml"));
}

int64_t GetFileAge(std::string_view path, AgeUnit unit) {
  const auto modified = GetFileModifiedFileTime(path);
  if (!modified) return 0;
  // A modification time in the future gives an age of 0, not a negative one. The divisor is the
  // number of ticks in a millisecond. The division by the unit then rounds down: 90 seconds are
  // 90,000 ms, which makes 1 in `Minutes` and 0 in `Hours`.
  const Milliseconds age(std::max<int64_t>(Now().Ticks - modified->Ticks, 0) / (kTicksPerSecond / 1000));
  return age / LengthOf(unit);
}

std::optional<FileTime> GetFileModifiedFileTime(std::string_view path) {
  const auto info = GetFileInfo(path);
  return info ? std::optional(info->Modified) : std::nullopt;
}

DosTime GetFileModifiedDate(std::string_view path) {
  const auto modified = GetFileModifiedFileTime(path);
  return modified ? ConvertToFileTime64(*modified) : 0;
}

uint32_t GetFolderCreationTime(std::string_view folder) {
  const auto info = GetFileInfo(folder);
  if (!info) return 0;
  const int64_t seconds = UnixTimeFromFileTime(info->Created);
  // The cast keeps the low 32 bits of the ticks for the older folders. Seconds since 1970 fit an
  // unsigned 32-bit value until 2106. Moving the boundary would change the value that clients have
  // stored for the folders in between.
  return static_cast<uint32_t>(seconds < kFirstPlainCreationTime ? info->Created.Ticks : seconds);
}

bool IncrementFileSystemTime(std::string_view path, FileTime time) {
  return static_cast<bool>(SetFileModifiedTime(path, time));
}

std::optional<std::string> GetFileContents(std::string_view path) {
  auto content = ReadFile(path);
  return content && !content->empty() ? std::optional(*std::move(content)) : std::nullopt;
}

bool SetFileContents(std::string_view path, std::string_view data) {
  return static_cast<bool>(ReplaceFile(path, data));
}

std::string GetValidFilesystemString(std::string_view text) {
  constexpr std::string_view kForbidden = "\\/:*?\"<>|";
  std::string name(text);
  // One underscore replaces one byte, so the length stays the same: "a:b/c" becomes "a_b_c".
  // Different texts can therefore give the same name.
  std::ranges::replace_if(
      name, [&](char c) { return IsControl(c) || kForbidden.find(c) != npos; }, '_');
  return name;
}

namespace FileManagement {

// Every failure of `ReadFile`, not just a missing file, comes back as an empty string. Callers
// that must tell them apart need `ReadFile` itself.
std::string readFile(std::string_view path, size_t limit) { return ReadFile(path, limit).value_or(""); }

void writeFile(std::string_view path, std::string_view text) {
  if (!tryWriteFile(path, text)) throw Exception(Concat("Failed to open file ", path, " for output"));
}

bool tryWriteFile(std::string_view path, std::string_view text) {
  const FileStatus written = ReplaceFile(path, text);
  // Directories are made only after a first write has reported a missing path, so the usual case
  // costs a single call. Any other failure is final, because new directories would not help.
  if (written.Error() != FileError::PathNotFound) return static_cast<bool>(written);
  return CreateDirectories(GetParentFromPath(path)) && ReplaceFile(path, text);
}

void ensurePathExists(std::string_view directory) {
  if (directory.empty()) throw Exception("Empty path");
  const FileStatus created = CreateDirectories(directory);
  if (created.Error() == FileError::InvalidName) throw Exception(Concat("Invalid path: ", directory));
  if (!created) throw Exception(Printf("Failed to create directory (%s): error %d", directory, created.Error()));
}

bool deleteFile(std::string_view path, Recursive recursive) {
  // Asked before anything is removed, since it picks the call and, after a failure, the wording of
  // the event.
  const bool is_folder = FolderExists(path);
  const FileStatus removed = recursive == Recursive::Yes ? RemoveRecursively(path)
                             : is_folder                 ? RemoveDirectory(path)
                                                         : RemoveFile(path);
  if (removed || removed.NotFound()) return true;
  RaiseError(EventType::Information, Printf(is_folder ? "Call to RemoveDirectory failed for %s: error %d"
                                                      : "Call to DeleteFile failed for %s: error %d",
                                            StripLineBreaks(path), removed.Error()));
  return false;
}

}  // namespace FileManagement

bool DeleteWithRetry(std::string_view path, int attempts, Milliseconds wait) {
  for (int attempt = 1;; ++attempt) {
    const FileStatus removed = RemoveFile(path);
    if (removed || removed.NotFound()) return true;
    DebugLog("TQ-WXXXX: DeleteWithRetry Warning: An error occurred when attempting to delete file %s. Error: %ld\n",
             path, removed.Error());
    // `attempts` counts tries, not repeats: 3 means up to three removals with two waits between
    // them. Zero or less still gives one try.
    if (attempt >= attempts || !WaitingMayCure(removed)) {
      DebugLog("TQ-WXXXX: DeleteWithRetry Error:  Abandoning attempts to delete file %s. Error: %ld\n", path,
               removed.Error());
      return false;
    }
    Sleep(wait);
  }
}

bool MoveWithRetry(std::string_view from, std::string_view to, int attempts, Milliseconds wait) {
  for (int attempt = 1;; ++attempt) {
    const FileStatus moved = MoveFile(from, to);
    if (moved) return true;
    // The same limit as in `DeleteWithRetry`, but a missing source is a failure here and ends the
    // loop at once.
    if (attempt >= attempts || !WaitingMayCure(moved)) {
      DebugLog("TQ-WXXXX: Warning: A Timeout occurred when attempting to move %s Activity File to %s. Error: %ld\n",
               from, to, moved.Error());
      return false;
    }
    DebugLog(
        "TQ-WXXXX: Warning: Unable to move %s Activity File to %s at this time (but will keep retrying). Error: %ld\n",
        from, to, moved.Error());
    Sleep(wait);
  }
}

FileResult<File> CreateFileWithRetry(std::string_view path, OpenMode mode) {
  constexpr int kAttempts = 10;
  for (int attempt = 1;; ++attempt) {
    auto file = File::Open(path, mode);
    // The last result is returned whether it is an open file or an error, so the caller has to
    // check it. Ten tries have nine pauses between them, about 18 seconds in all.
    if (attempt == kAttempts || !WaitingMayCure(file)) return file;
    Sleep(Seconds(2));
  }
}

FileResult<File> FileOpener(std::string_view path, OpenMode mode) {
  auto file = File::Open(path, mode);
  // The file is not opened again after the pause: the caller still gets the failure and decides
  // whether to call once more.
  if (WaitingMayCure(file)) Sleep(Seconds(1));
  return file;
}

std::optional<std::vector<FileInfo>> GetFileSystemMessageList(std::string_view directory, std::string_view pattern,
                                                              size_t limit, ListOrder order) {
  auto files = ListDirectory(directory, pattern, EntryKind::Files);
  if (!files) return std::nullopt;
  // Sorting comes before the cut, so that `limit` keeps the oldest files. Files with equal times
  // stay in the order of the listing. For `ByName` nothing is sorted here, and the order is the
  // one `ListDirectory` gives.
  if (order == ListOrder::ByDate) std::ranges::stable_sort(*files, {}, &FileInfo::Modified);
  // Without the minimum, a limit above the number of files would make `resize` append empty
  // entries, and the default limit is `SIZE_MAX`.
  files->resize(std::min(files->size(), limit));
  return *std::move(files);
}

bool RemoveDirectoryTree(std::string_view path, std::string_view pattern) {
  if (path.size() > kLongestRemovedPath) return false;
  // Without a listing of our own, a link in place of the directory is removed and not followed.
  if (pattern == "*.*") return static_cast<bool>(RemoveRecursively(path));
  // A listing that fails counts as empty, and the results of the single removals are not looked
  // at. The answer depends on the removal of the directory alone.
  for (const std::string& name : ListNames(path, pattern).value_or({})) RemoveRecursively(JoinPath(path, name));
  return static_cast<bool>(RemoveDirectory(path));
}

std::string_view GetImageType(std::string_view data) {
  constexpr std::pair<std::string_view, std::string_view> kSignatures[] = {
      {"\xFF\xD8\xFF", "jpeg"}, {"\x89PNG\r\n\x1A\n", "png"}, {"GIF", "gif"}, {"BM", "bmp"}};
  for (const auto& [signature, name] : kSignatures) {
    // Data shorter than a signature simply does not match, so empty input needs no test of its
    // own.
    if (data.starts_with(signature)) return name;
  }
  return {};
}

}  // namespace ombrelin
