// The half of the ping manager that starts, runs and stops the passes.
#include <utility>

#include "foundation/debug_log.h"
#include "foundation/errors.h"
#include "foundation/service_state.h"
#include "http/configuration.h"
#include "protocols/activesync/activesync_settings.h"
#include "protocols/activesync/device/stateful_cache.h"
#include "protocols/activesync/push/ping_manager.h"
#include "store/notify/change_listener.h"

namespace ombrelin {
namespace {

void LogLifecycle(std::string_view text) {
  if (GetStartupAndShutdownLoggingEnabled()) DebugMessage(text);
}

void RaiseLifecycleEvent(std::string_view text) {
  if (GetStartupAndShutdownLoggingEnabled()) {
    RaiseError(EventType::Information, text, kPingEventSource, kActiveSyncEventId);
  }
}

}  // namespace

// For a host that exits without shutting the library down. It is in no state to take answers.
PingMapManager::~PingMapManager() {
  StopPromptThread();
  std::unique_lock lock(mutex_);
  requests_.clear();
  thread_state_ = PingThreadState::Stopping;
  state_changed_.notify_all();
  state_changed_.wait(lock, [&] { return pinging_threads_ == 0; });
  if (thread_.joinable()) thread_.join();
}

// With `mutex_` held.
void PingMapManager::StartPromptThread() {
  if (prompt_thread_.joinable()) return;
  Guarded([&] {
    prompt_ending_ = false;
    prompt_thread_ = std::thread(&PingMapManager::RunPromptChecks, this);
  });
}

// Apart from the passes, which may take a while at many waits, so that a change is never kept waiting for one.
void PingMapManager::RunPromptChecks() {
  std::unique_lock lock(mutex_);
  while (true) {
    state_changed_.wait(lock, [&] { return prompt_ending_ || !changed_mailboxes_.empty(); });
    if (prompt_ending_) return;
    const std::set<std::string> changed = std::exchange(changed_mailboxes_, {});
    lock.unlock();
    ProcessChangedMailboxes(changed);
    lock.lock();
  }
}

void PingMapManager::StopPromptThread() {
  std::unique_lock lock(mutex_);
  prompt_ending_ = true;
  changed_mailboxes_.clear();
  state_changed_.notify_all();
  lock.unlock();
  if (prompt_thread_.joinable()) prompt_thread_.join();
}

// With `mutex_` held. A thread that ended for an upgrade is replaced, as new waits still need their answers.
bool PingMapManager::StartPingingThread() {
  if (thread_state_ == PingThreadState::Running) return true;
  return Guarded(false, [&] {
    DebugLogByLevel(kPingTraceLevel, "Status: StartPingingThread\n");
    LogLifecycle("Starting pinging thread.\n");
    if (thread_.joinable()) thread_.join();
    thread_ = std::thread(&PingMapManager::RunPasses, this);
    thread_state_ = PingThreadState::Running;
    ++pinging_threads_;
    return true;
  });
}

void PingMapManager::PingingThread() {
  std::unique_lock lock(mutex_);
  if (thread_state_ == PingThreadState::Stopping) return;
  thread_state_ = PingThreadState::Running;
  ++pinging_threads_;
  lock.unlock();
  RunPasses();
}

void PingMapManager::TakeOverPasses() {
  const std::lock_guard lock(mutex_);
  if (thread_state_ != PingThreadState::Stopping) thread_state_ = PingThreadState::Running;
}

// False when the passes are to end. From then on no wait is accepted, so the last pass misses none.
bool PingMapManager::RestUntilNextPass(Milliseconds rest) {
  std::unique_lock lock(mutex_);
  state_changed_.wait_for(lock, rest, [&] { return thread_state_ != PingThreadState::Running; });
  lock.unlock();
  const bool must_end = bServiceTerminating || Guarded(false, AS_InstallationPending);
  lock.lock();
  if (must_end) thread_state_ = PingThreadState::Stopping;
  return thread_state_ == PingThreadState::Running;
}

// The caller has counted this thread among the pinging ones.
void PingMapManager::RunPasses() {
  LogLifecycle("Pinging thread started.\n");
  for (Milliseconds rest(0); RestUntilNextPass(rest); rest = kPingPollDelay) {
    Guarded([&] { ProcessPingList(Finalise::No); });
  }
  DebugLog("Pinging thread finalising.\n");
  RaiseLifecycleEvent("Pinging thread terminating; finalising active ping requests.\n");
  Guarded([&] { ProcessPingList(Finalise::All); });
  RaiseLifecycleEvent("Pinging thread terminated.\n");

  const std::lock_guard lock(mutex_);
  if (--pinging_threads_ == 0) thread_state_ = PingThreadState::Ended;
  state_changed_.notify_all();
}

// False when none was running.
bool PingMapManager::WaitForPingingThreadToTerminate() {
  DebugLogByLevel(kPingTraceLevel, "Status: WaitForPingingThreadToTerminate\n");
  std::unique_lock lock(mutex_);
  const bool was_running = pinging_threads_ > 0;
  if (was_running) {
    DebugLog("Waiting for pinging thread to terminate.\n");
    state_changed_.wait(lock, [&] { return pinging_threads_ == 0; });
    DebugLog("Resuming after pinging thread terminated.\n");
  } else if (thread_state_ == PingThreadState::Stopping) {
    DebugLog("Pinging thread signalled to terminate, but it is not running.\n");
  }
  if (thread_.joinable()) thread_.join();
  return was_running;
}

void PingMapManager::Shutdown() {
  std::unique_lock lock(mutex_);
  if (thread_state_ == PingThreadState::Running) thread_state_ = PingThreadState::Stopping;
  state_changed_.notify_all();
  lock.unlock();

  if (WaitForPingingThreadToTerminate()) LogLifecycle("Pinging thread was gracefully terminated.\n");
  StopPromptThread();
  // Where the host makes the passes, there was no thread to make the last one.
  Guarded([&] { ProcessPingList(Finalise::All); });
  lock.lock();
  thread_state_ = PingThreadState::NotStarted;
}

PingMapManager& PingManager() {
  static PingMapManager manager;
  return manager;
}

void PingMapManager_Init() {
  DebugLog("PingMapManager_Init\n");
  PingManager();
  SetChangeListener(
      [](const TQ_NOTIFICATION_TYPE& change) { PingManager().MailboxChanged(change.AccountName, change.UserID); });
}

void PingMapManager_UnInit() {
  DebugLog("PingMapManager_UnInit\n");
  SetChangeListener(nullptr);
  PingManager().Shutdown();
}

}  // namespace ombrelin
