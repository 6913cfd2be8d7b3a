/*
 * Mutexes that one thread may take repeatedly, shared through a file when they have a name.
 * Acquire first wins the in-process pthread mutex and then, at the outermost level of a named one,
 * the file lock; Release lets go in the opposite order. Mutex objects given the same name in one
 * process share one State, so their threads queue there and only the winner touches the file.
 */
#include "platform/mutex.h"

#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/ascii.h"
#include "platform/file_system.h"

namespace ombrelin {
namespace {

constexpr std::string_view kNamedMutexFolder = "Locks";

int LockWithin(pthread_mutex_t& mutex, Milliseconds timeout) {
  // Adding this largest value to the current time would overflow, so it never reaches the deadline
  // below.
  if (timeout == kWaitForever) return pthread_mutex_lock(&mutex);
  if (const int result = pthread_mutex_trylock(&mutex); result != EBUSY) return result;
  const std::chrono::nanoseconds end = std::chrono::system_clock::now().time_since_epoch() + timeout;
  // An end of 5.25 s after the epoch becomes 5 and 250000000.
  const timespec deadline{.tv_sec = end / Seconds(1), .tv_nsec = (end % Seconds(1)).count()};
  return pthread_mutex_timedlock(&mutex, &deadline);
}

FileResult<File> OpenMutexFile(const std::string& name) {
  const std::string path = JoinPath(kNamedMutexFolder, name);
  auto file = File::Open(path, OpenMode::Append);
  if (file.Error() != FileError::PathNotFound) return file;
  CreateDirectories(kNamedMutexFolder);
  return File::Open(path, OpenMode::Append);
}

}  // namespace

// Threads queue on `Local`. Its holder then shuts out other processes by locking a file, which the system unlocks
// should the process die.
struct Mutex::State {
  explicit State(std::string file_name) : FileName(std::move(file_name)) {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    // When an owner thread dies, the next to lock gets EOWNERDEAD instead of blocking for good.
    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(&Local, &attributes);
    pthread_mutexattr_destroy(&attributes);
  }
  ~State() { pthread_mutex_destroy(&Local); }

  LockState LockFile(Milliseconds timeout) {
    auto file = OpenMutexFile(FileName);
    if (!file) return LockState::Failed;
    const FileStatus locked = file->LockExclusively(timeout);
    if (!locked) return locked.Error() == FileError::SharingViolation ? LockState::TimedOut : LockState::Failed;
    LockedFile = *std::move(file);
    return LockState::Held;
  }

  const std::string FileName;
  pthread_mutex_t Local;
  std::optional<File> LockedFile;
  // Read and changed only while holding `Local`; the file stays locked until this is back at 0.
  int Depth = 0;
};

Mutex::Mutex() : state_(std::make_shared<State>("")) {}

Mutex::Mutex(std::string_view name) : Mutex() {
  if (name.empty()) return;
  std::string file_name = ToLower(name) + ".mutex";
  // "My Job/1" becomes "my-job-1.mutex", so names that differ only in case or in such characters
  // are one mutex.
  std::ranges::replace_if(
      file_name, [](char c) { return !IsLetter(c) && !IsDigit(c) && c != '.'; }, '-');

  static std::mutex names_mutex;
  static std::map<std::string, std::weak_ptr<State>> names;
  const std::lock_guard lock(names_mutex);
  std::erase_if(names, [](const auto& entry) { return entry.second.expired(); });
  state_ = names[file_name].lock();
  if (!state_) names[file_name] = state_ = std::make_shared<State>(file_name);
}

LockState Mutex::Acquire(Milliseconds timeout) {
  const int result = LockWithin(state_->Local, timeout);
  if (result == EOWNERDEAD) {
    state_->Depth = 0;
    state_->LockedFile.reset();
    // This must precede the unlock, or the mutex would be unusable from then on.
    pthread_mutex_consistent(&state_->Local);
    pthread_mutex_unlock(&state_->Local);
    return LockState::Abandoned;
  }
  if (result != 0) return result == ETIMEDOUT ? LockState::TimedOut : LockState::Failed;

  const LockState state = state_->Depth > 0 || state_->FileName.empty() ? LockState::Held : state_->LockFile(timeout);
  if (state == LockState::Held) {
    ++state_->Depth;
  } else {
    pthread_mutex_unlock(&state_->Local);
  }
  return state;
}

bool Mutex::Release() {
  // Taking it once more succeeds for its holder, and makes `Depth` safe to look at for anyone else.
  if (pthread_mutex_trylock(&state_->Local) != 0) return false;
  const bool held = state_->Depth > 0;
  if (held) {
    // After two Acquires, `Depth` is 2 and the trylock above adds a third pthread level; two
    // unlocks then leave one level, matching a `Depth` of 1.
    if (--state_->Depth == 0) state_->LockedFile.reset();
    pthread_mutex_unlock(&state_->Local);
  }
  pthread_mutex_unlock(&state_->Local);
  return held;
}

}  // namespace ombrelin
