// Open files, and the one way to replace a file. All paths follow the rule of platform/paths.h.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/clock.h"
#include "platform/file_status.h"

namespace ombrelin {

struct FileInfo {
  std::string Name;  ///< the last segment, as spelt on disk
  bool IsDirectory = false;
  int64_t Size = 0;
  FileTime Modified;
  FileTime Created;  ///< never changes; the modified time where the file system keeps none
  FileTime Accessed;
  uint64_t Inode = 0;
  int64_t ModifiedNanoseconds = 0;  ///< since 1970
  int64_t ChangedNanoseconds = 0;   ///< of the last write, rename or change of time; nobody can set it

  /// Whether both describe the same file with nothing written to it in between.
  bool SameVersion(const FileInfo& other) const {
    return Inode == other.Inode && Size == other.Size && ModifiedNanoseconds == other.ModifiedNanoseconds &&
           ChangedNanoseconds == other.ChangedNanoseconds;
  }
};

enum class OpenMode {
  Read,       ///< must exist
  Update,     ///< read and write; must exist
  Append,     ///< created when missing; every write goes to the end
  Overwrite,  ///< created or emptied. For flags and scratch only: data goes through `ReplaceFile`
  CreateNew,  ///< `FileExists` when the name is taken, in any letter case
};

/// An open file. Unbuffered; one thread at a time, except for `ReadAt` and appending.
class File {
 public:
  static FileResult<File> Open(std::string_view path, OpenMode mode);

  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  ~File();

  /// Up to `length` bytes from `offset`; fewer only at the end of the file.
  FileResult<std::string> ReadAt(int64_t offset, size_t length) const;

  /// Writes all of `data` after what was written last.
  [[nodiscard]] FileStatus Write(std::string_view data);
  [[nodiscard]] FileStatus WriteAt(int64_t offset, std::string_view data);
  [[nodiscard]] FileStatus Truncate(int64_t size);

  /// Returns once what was written is on the disk.
  [[nodiscard]] FileStatus Flush();

  FileStatus SetModifiedTime(FileTime time);
  FileResult<FileInfo> Info() const;

  /// Shuts out all others who ask the same, in any process, until this file is closed. `SharingViolation` when
  /// another still has it after `timeout`.
  [[nodiscard]] FileStatus LockExclusively(Milliseconds timeout);

 private:
  friend class LockFile;
  friend class WorkingCopy;

  File(int descriptor, std::string real_path);
  static FileResult<File> OpenReal(std::string real_path, int flags, unsigned permissions);
  bool IsStillLinked() const;
  unsigned long LinkCount() const;

  /// What one look at the open file tells, while its name still stands for it.
  struct LinkedStatus {
    unsigned long Links = 1;
    int64_t Size = 0;
  };
  std::optional<LinkedStatus> StatusWhileLinked() const;

  int descriptor_ = -1;
  std::string real_path_;
};

struct ReplaceOptions {
  std::optional<FileTime> Modified = std::nullopt;  ///< the new file's time, set before anyone can see it
  bool Flush = true;                                ///< off only for what can be worked out again, such as counters
  bool MustBeNew = false;                           ///< fail with `AlreadyExists` instead of replacing
  bool OwnerOnly = false;                           ///< for secrets
  bool NewName = false;  ///< a name that the writer has just made up, such as a new id: no other spelling is looked for
};

bool RemoveAbandonedWorkingCopy(std::string_view path);

/// Where a working copy that a writer held stands: held still (or not to be told), left by a writer that died, or gone
/// from its folder, renamed into place or removed, so that no writer can die holding it any more.
enum class WorkingCopyState { Held, Abandoned, Gone };

/// One look at the working copy at `path`.
WorkingCopyState StateOfWorkingCopy(std::string_view path);

/// The next version of a file, written beside it as "_<name>.work". Readers and crashes see the old file or the new
/// one, never a part. Writers of the same file take turns. Without `Commit` the copy is thrown away.
class WorkingCopy {
 public:
  /// The directory must exist.
  static FileResult<WorkingCopy> Begin(std::string_view path, const ReplaceOptions& options = {});

  WorkingCopy(WorkingCopy&&) = default;
  ~WorkingCopy();

  /// A failure is remembered and reported by `Commit`.
  void Write(std::string_view data);

  /// Flushes the copy to disk and renames it over the file.
  [[nodiscard]] FileStatus Commit();

  /// The same, over `path` instead, a file of the same directory that was not known when the copy began, and with
  /// `modified` as its time.
  [[nodiscard]] FileStatus Commit(std::string_view path, FileTime modified);

  /// Flushes the copy with `modified` as its time before the name that it takes is known, so that the flush need not
  /// wait for whatever lock settles the name. A commit with the same time then only renames.
  [[nodiscard]] FileStatus FlushAhead(FileTime modified);

  /// `Commit` over `path` with `modified`, leaving the directory's flush to the caller (`FlushDirectory`), who can
  /// make one for many renames into it. With `new_name`, `path` is a name that the writer made up.
  [[nodiscard]] FileStatus CommitLeavingDirectory(std::string_view path, FileTime modified, bool new_name);

  /// All that the copy holds, where it was small enough to go to the disk in one write that succeeded: the writer
  /// need not read back what it has just written. Valid while the copy lives.
  std::optional<std::string_view> WrittenWhole() const;

 private:
  friend bool RemoveAbandonedWorkingCopy(std::string_view path);
  friend WorkingCopyState StateOfWorkingCopy(std::string_view path);

  [[nodiscard]] FileStatus Place(bool flush_directory);
  void WriteGathered();
  void WriteOut(std::string_view data);
  static WorkingCopyState TakeAbandoned(std::string_view path, bool remove);

  WorkingCopy(File file, std::string target, const ReplaceOptions& options);

  File file_;
  std::string target_;
  ReplaceOptions options_;
  FileStatus status_;
  std::optional<FileTime> flushed_with_;  ///< the time with which the copy was flushed ahead
  std::string gathered_;                  ///< small pieces not yet written
  std::string whole_;                     ///< the pieces of the first write, where it was the only one
  int64_t written_ = 0;
  int64_t handed_to_disk_ = 0;  ///< the bytes whose writing has been started
  bool committed_ = false;
};

/// Puts the latest renames into `directory` on the disk.
[[nodiscard]] FileStatus FlushDirectory(std::string_view directory);

/// `FlushDirectory` in two halves: the directory opened on the caller's thread, where its request keeps the
/// descriptors of its folders (`seen_folders.h`) and the open is one step from one of them, then flushed on any thread.
class DirectoryFlush {
 public:
  static FileResult<DirectoryFlush> Open(std::string_view directory);
  DirectoryFlush(DirectoryFlush&& other) noexcept
      : descriptor_(std::exchange(other.descriptor_, -1)), real_path_(std::move(other.real_path_)) {}
  DirectoryFlush& operator=(DirectoryFlush&&) = delete;
  ~DirectoryFlush();

  /// Once only.
  [[nodiscard]] FileStatus Flush();

 private:
  DirectoryFlush(int descriptor, std::string real_path) : descriptor_(descriptor), real_path_(std::move(real_path)) {}

  int descriptor_;
  std::string real_path_;  ///< an entry of the directory, as `FlushParent` takes it
};

/// The name of the file that a working copy of this name ("_<name>.work") was begun for; nothing for another name.
std::optional<std::string_view> WorkingCopyTarget(std::string_view name);

/// Whether no writer holds the working copy at `path`, in any process that shares its locks: a writer that died left
/// it, and no `Commit` will come for it.
bool IsAbandonedWorkingCopy(std::string_view path);

/// Removes such a working copy. False when a writer holds it or it is gone.
bool RemoveAbandonedWorkingCopy(std::string_view path);

/// Creates or replaces a file through a `WorkingCopy`.
[[nodiscard]] FileStatus ReplaceFile(std::string_view path, std::string_view data, const ReplaceOptions& options = {});

/// The file's content, or its first `limit` bytes.
FileResult<std::string> ReadFile(std::string_view path, size_t limit = std::string::npos);

/// Adds to the end of a file in one write, creating it when missing. Not flushed.
FileStatus AppendToFile(std::string_view path, std::string_view data);

enum class FileOperation { Open, Write, Flush, Rename, Remove, MakeDirectory };

/// Asked before each operation, with the real path (for a rename, the target's). An error makes the operation fail
/// with it; a failing write first stores half of its data.
using FileFaultHook = std::function<FileError(FileOperation, std::string_view real_path)>;

/// For tests. An empty hook turns faults off.
void SetFileFaultHook(FileFaultHook hook);

}  // namespace ombrelin
