/*
 * Gives a test its own data folder and replaces process-wide hooks for output, debug text, the
 * clock and file faults. Each hook belongs to an object: the constructor installs it and the
 * destructor resets it to null rather than to the previous one, so two of a kind must not overlap.
 * `ChildProcess` wraps a fork that is waited for or killed.
 */
#include "support/sandbox.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "foundation/debug_log.h"
#include "foundation/errors.h"
#include "foundation/files.h"
#include "foundation/settings.h"
#include "foundation/strings.h"

namespace ombrelin {
namespace {

std::mutex debug_log_mutex;
std::string debug_log;

void CollectDebugMessage(std::string_view text) {
  const std::lock_guard lock(debug_log_mutex);
  debug_log += text;
}

std::string MakeTemporaryFolder() {
  // `canonical` resolves symbolic links. `mkdtemp` then overwrites the six X in place, so `path`
  // ends up holding the real name.
  std::string path = std::filesystem::canonical(std::filesystem::temp_directory_path()) / "ombrelin-XXXXXX";
  if (!mkdtemp(path.data())) throw Exception("Cannot make " + path);
  return path;
}

}  // namespace

Sandbox::Sandbox(std::string_view settings) : root_(MakeTemporaryFolder()) {
  // The log is a global that outlives each sandbox, so text from the previous one is cleared here.
  debug_log.clear();
  SetDebugSink(CollectDebugMessage);
  SetOutputHook([this](OutputChannel channel, std::string_view text) {
    const std::lock_guard lock(mutex_);
    output_[static_cast<int>(channel)] += text;
  });
  Configure(settings);
}

Sandbox::~Sandbox() {
  // The output hook captured `this`, so it has to go before the members do.
  SetOutputHook(nullptr);
  SetDebugSink(nullptr);
  RemoveRecursively(root_);
}

void Sandbox::Configure(std::string_view settings) {
  constexpr std::pair<std::string_view, std::string_view> kDirectories[] = {
      {"Mail Root", "Postoffices"}, {"Configuration Directory", "Config"}, {"Activity Log Directory", "Logging"}};
  if (const auto error = OpenRegistry(Write("settings.toml", settings))) throw Exception(*error);
  for (const auto& [name, folder] : kDirectories) {
    // Only missing values are filled in, so a directory named in `settings` wins.
    if (!ReadRegistryValue(Hive::LocalMachine, kServerKey, name)) {
      WriteRegistryValue(Hive::LocalMachine, kServerKey, name, Path(folder));
    }
  }
}

std::string Sandbox::Path(std::string_view relative) const {
  return relative.starts_with(root_) ? std::string(relative) : JoinPath(root_, relative);
}

std::string Sandbox::Write(std::string_view path, std::string_view content) const {
  std::string absolute = Path(path);
  FileManagement::ensurePathExists(GetParentFromPath(absolute));
  if (!ReplaceFile(absolute, content, {.Flush = false})) throw Exception("Cannot write " + absolute);
  return absolute;
}

std::string Sandbox::Read(std::string_view path) const { return FileManagement::readFile(Path(path)); }

std::string Sandbox::Output(OutputChannel channel) const {
  const std::lock_guard lock(mutex_);
  return output_[static_cast<int>(channel)];
}

std::string Sandbox::DebugLogText() {
  const std::lock_guard lock(debug_log_mutex);
  return debug_log;
}

FakeClock::FakeClock(FileTime start) : start_(start), start_tick_(Clock::TickCount()) { SetClock(this); }

FakeClock::~FakeClock() { SetClock(nullptr); }

FileTime FakeClock::Now() { return {start_.Ticks + elapsed_ * (kTicksPerSecond / 1'000'000)}; }

// `elapsed_` counts microseconds: 1500 adds 1 here, the rest being cut off.
int64_t FakeClock::TickCount() { return start_tick_ + elapsed_ / 1000; }

void FakeClock::Sleep(Microseconds duration) {
  Advance(duration);
  std::this_thread::yield();
}

FileFault::FileFault(FileOperation operation, std::string path_part, FileError error) {
  SetFileFaultHook([=](FileOperation asked, std::string_view path) {
    return asked == operation && (path_part.empty() || ContainsNoCase(path, path_part)) ? error : FileError::None;
  });
}

FileFault::~FileFault() { SetFileFaultHook(nullptr); }

ChildProcess::ChildProcess(const std::function<int()>& body) : id_(fork()) {
  if (id_ < 0) throw Exception("Cannot fork");
  if (id_ > 0) return;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The child never returns from the constructor. `_exit` skips destructors and exit handlers, so
  // a `Sandbox` copied by the fork does not delete the parent's folder.
  _exit(Guarded(EXIT_FAILURE, body));
}

int ChildProcess::Wait() {
  int status = 0;
  // The id is cleared before waiting, so a second call returns -1 at once.
  if (id_ <= 0 || waitpid(std::exchange(id_, 0), &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ChildProcess::Kill() {
  // After `Wait` the id is 0, and `kill(0, ...)` would signal the whole process group.
  if (id_ > 0) kill(id_, SIGKILL);
  Wait();
}

}  // namespace ombrelin
