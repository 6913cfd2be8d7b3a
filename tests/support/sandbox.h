// What tests need of the world: a data folder of their own, settings, a clock and failing disks.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/file.h"
#include "platform/process.h"

namespace ombrelin {

/// A temporary data folder with a registry of its own, removed at the end. While it lives it collects what would go to
/// standard output, the debugger and the event log, and what goes to the debug log. One at a time.
class Sandbox {
 public:
  /// `settings` is TOML. "Mail Root" is Path("Postoffices"), "Configuration Directory" Path("Config") and "Activity
  /// Log Directory" Path("Logging").
  explicit Sandbox(std::string_view settings = {});
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;
  ~Sandbox();

  /// Starts over with other settings; the files stay. Everything kept from the old ones is read again.
  void Configure(std::string_view settings);

  /// The absolute path of something inside the data folder.
  std::string Path(std::string_view relative = {}) const;

  /// Writes a file and the directories on the way to it, and returns its absolute path. `path` may be relative.
  std::string Write(std::string_view path, std::string_view content) const;

  /// Empty for a missing file.
  std::string Read(std::string_view path) const;

  std::string Output(OutputChannel channel) const;
  static std::string DebugLogText();

 private:
  std::string root_;
  mutable std::mutex mutex_;
  std::string output_[3];
};

/// While it lives, time stands still unless a test moves it, and sleeping moves it instead of waiting.
class FakeClock : public Clock {
 public:
  explicit FakeClock(FileTime start = Clock().Now());
  ~FakeClock() override;

  void Advance(Microseconds duration) { elapsed_ += duration.count(); }

  FileTime Now() override;
  int64_t TickCount() override;
  void Sleep(Microseconds duration) override;

 private:
  FileTime start_;
  int64_t start_tick_;
  std::atomic<int64_t> elapsed_ = 0;
};

/// While it lives, one kind of operation fails on every file whose path contains `path_part`, in any case.
class FileFault {
 public:
  explicit FileFault(FileOperation operation, std::string path_part = {}, FileError error = FileError::DiskFull);
  FileFault(const FileFault&) = delete;
  FileFault& operator=(const FileFault&) = delete;
  ~FileFault();
};

/// A copy of this process that runs `body` and exits with its result. Start it before any thread.
class ChildProcess {
 public:
  explicit ChildProcess(const std::function<int()>& body);
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() { Kill(); }

  /// The exit code; -1 when a signal ended it.
  int Wait();

  /// Ends it at once, giving it no chance to clean up.
  void Kill();

 private:
  int id_;
};

}  // namespace ombrelin
