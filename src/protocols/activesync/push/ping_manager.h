// The waits of the whole process, and the thread that looks at them every few seconds. Any thread may call, but never
// with a collection's `WorkLock` held: a call may answer a waiting Sync.
#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/ascii.h"
#include "protocols/activesync/push/monitor_request.h"

namespace ombrelin {

enum class PingThreadState { NotStarted = 0, Running = 1, Stopping = 2, Ended = 3 };

class PingMapManager {
 public:
  ~PingMapManager();

  /// Whether a wait is registered under this key.
  bool GetMonitoringRequest(const std::string& key);

  /// Answers and removes the waits that `wait` supersedes: those of its device that share a folder or the key with it.
  void CheckForExistingMonitoringRequest(const MonitorRequestData& wait);

  /// Supersedes as above and starts the wait's interval. One that is held back is the manager's to answer from now on,
  /// and starts the pinging thread. False when the manager is stopping: the wait has then been answered.
  bool RegisterMonitoringRequest(MonitorRequestData wait);

  /// Removes a wait without answering it.
  void UnRegisterMonitoringRequest(const MonitorRequestData& wait);

  /// One pass, which returns when every wait has been looked at. New waits are not held up by it.
  void ProcessPingList(Finalise finalise);

  /// Has the waits on the mailbox's folders looked at now, rather than at the next pass, on a thread that does only
  /// that. Returns at once, and never throws: the store calls it as it announces a change.
  void MailboxChanged(std::string_view postoffice, std::string_view mailbox);

  /// Makes passes until the manager or the service stops, and then answers every wait.
  void PingingThread();

  /// Says that the caller makes the passes: until `Shutdown`, the manager starts no thread of its own.
  void TakeOverPasses();

  /// Stops the passes and answers every wait. The manager can be used again afterwards.
  void Shutdown();

 private:
  struct Registration;
  using Registrations = std::vector<std::shared_ptr<Registration>>;

  Registrations TakeSuperseded(const MonitorRequestData& wait);
  static void AnswerAllSuperseded(const Registrations& superseded, std::string_view new_key);
  Registrations AllRegistrations();
  Registrations RegistrationsOn(const std::set<std::string>& mailboxes);
  void CheckAll(const Registrations& waits, Finalise finalise);
  void ProcessChangedMailboxes(const std::set<std::string>& mailboxes);
  void ListenToMailboxesOf(const Registration& registration);
  void StopListeningToIdleMailboxes(bool all);
  void RemoveAnswered(const Registrations& checked);
  bool StartPingingThread();
  void StartPromptThread();
  void RunPromptChecks();
  void StopPromptThread();
  bool RestUntilNextPass(Milliseconds rest);
  void RunPasses();
  bool WaitForPingingThreadToTerminate();

  /// Guards what follows it. Never held while the store is read or a wait is answered.
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Registration>, LessNoCase> requests_;
  /// The mailboxes, as `MailboxKey` gives them, that changed since their waits were last looked at.
  std::set<std::string> changed_mailboxes_;
  /// The mailboxes in whose activity tables the process has a line, so that other services' changes reach it. Each
  /// keeps it for one pass after its last wait, as a device waits again as soon as it is answered.
  std::map<std::string, std::pair<std::string, std::string>> listened_;
  PingThreadState thread_state_ = PingThreadState::NotStarted;
  /// The threads that are making passes: ours, and any that the host lends.
  int pinging_threads_ = 0;
  std::thread thread_;
  /// Looks at the waits on the mailboxes in `changed_mailboxes_`.
  std::thread prompt_thread_;
  bool prompt_ending_ = false;
  std::condition_variable state_changed_;
};

PingMapManager& PingManager();

/// For the start and the end of the library.
void PingMapManager_Init();
void PingMapManager_UnInit();

}  // namespace ombrelin
