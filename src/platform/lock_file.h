// Files whose existence is a lock between processes, and between threads.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace ombrelin {

/// A held lock file. Not re-entrant; it may be released on another thread.
///
/// The holder also keeps a system lock on the file, so a live lock can never be taken over, while one that this
/// library left behind in a process that died is taken over at once.
///
/// Where it can, the lock file is made as a second name of a spare file that the process keeps open and locked in
/// `Locks/`, and giving it up removes only that name: a file system that is slow to reuse what a removed file held
/// then makes and frees nothing for each lock.
class LockFile {
 public:
  /// What to do about a lock file made by another program, whose life cannot be told from the file.
  enum class Foreign { Respect, TakeOver };

  /// Waits up to `timeout` (0 tries once), noticing a release within milliseconds. `SharingViolation` while a live
  /// holder has it, `FileExists` while a foreign file stands; any other error ends the wait at once.
  static FileResult<LockFile> Acquire(std::string_view path, Milliseconds timeout, Foreign foreign = Foreign::Respect);

  LockFile(LockFile&&) = default;
  ~LockFile();

  /// Puts a text about the holder into the file, for whoever wonders who has it.
  void WriteOwner(std::string_view text);

  /// Whether the file was there before, most likely left by a holder that died half-way through its work.
  bool WasTakenOver() const { return taken_over_; }

  /// Removes the file; `FileNotFound` when somebody already has. The lock is given up whatever the answer.
  FileStatus Release();

 private:
  LockFile(File file, bool taken_over, std::string spare_path = {});
  static FileResult<LockFile> TryAcquire(std::string_view path, Foreign foreign, bool first_try);
  static std::optional<FileResult<LockFile>> LinkSpare(const std::string& real_path);
  static std::optional<File> TakeSpare();
  static void KeepSpare(File spare);

  File file_;
  bool taken_over_;
  std::string spare_path_;  ///< the spare's own name, when the file is one
  bool owner_written_ = false;
};

/// Whether `Acquire` failed only because the lock is held: `SharingViolation` or `FileExists`.
bool IsLockBusy(FileError error);

}  // namespace ombrelin
