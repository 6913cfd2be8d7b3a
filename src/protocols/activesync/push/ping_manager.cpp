// The half of the manager that keeps the waits and makes a pass. Its thread is in pinging_thread.cpp.
#include "protocols/activesync/push/ping_manager.h"

#include <algorithm>
#include <atomic>

#include "foundation/debug_log.h"
#include "foundation/errors.h"
#include "foundation/strings.h"
#include "protocols/activesync/activesync_settings.h"
#include "protocols/activesync/push/event_response.h"
#include "protocols/activesync/push/store_glance.h"
#include "protocols/activesync/push/synchronous_thread_pool.h"
#include "protocols/activesync/push/wait_answers.h"
#include "store/notify/mailbox_listening.h"

namespace ombrelin {
namespace {

// Calls `check` with each number below `count`.
void CheckEach(std::size_t count, const SynchronousThreadPool::WorkFunction& check) {
  // With a pool the calls run on several threads at once and in no fixed order, so `check` must do
  // its own locking and must not throw. Either way this returns only after the last call has
  // ended, since DestroyWorkers joins the threads; what `check` refers to need live no longer than
  // that.
  if (ConcurrentPingMonitoring()) {
    SynchronousThreadPool pool;
    for (std::size_t i = 0; i < count; ++i) pool.QueueWork(i);
    DebugLogByLevel(SynchronousThreadPool::kLogLevel, "PingList::CreateWorkers.\n");
    // False for a count of 0 or when no thread could be started. Nothing has been checked by then,
    // so the plain loop at the end can take over the whole count.
    if (pool.CreateWorkers(check)) {
      DebugLogByLevel(SynchronousThreadPool::kLogLevel, "PingList::Execute. Workers: %d, Work: %d\n", pool.Workers(),
                      count);
      pool.Execute();
      DebugLogByLevel(SynchronousThreadPool::kLogLevel, "PingList::DestroyWorkers.\n");
      pool.DestroyWorkers();
      // Without this return the loop below would check each item a second time.
      return;
    }
  }
  for (std::size_t i = 0; i < count; ++i) check(i);
}

// Lower case makes spellings that differ only in case one mailbox: "PO1" and "Ann" give "po1/ann".
// Registrations, `listened_` and `changed_mailboxes_` are matched by this key with plain string
// comparison, so each must get its keys from here.
std::string MailboxKey(std::string_view postoffice, std::string_view mailbox) {
  return ToLower(Concat(postoffice, "/", mailbox));
}

// Where the wait's folders lie: its owner's mailbox, and those of the shares that it watches.
struct WatchedMailbox {
  std::string Key;
  std::string Postoffice;
  std::string Mailbox;
};

// The owner's mailbox comes first and is there even when the wait has no folders.
std::vector<WatchedMailbox> WatchedMailboxes(const MonitorRequestData& wait) {
  std::vector<WatchedMailbox> mailboxes{
      {MailboxKey(wait.Owner.Postoffice, wait.Owner.Mailbox), wait.Owner.Postoffice, wait.Owner.Mailbox}};
  for (const FolderMonitor& folder : wait.Folders.Entries) {
    // Any other folder is the owner's.
    if (!IsSharedFolderId(folder.FolderId)) continue;
    const auto place =
        Guarded(std::optional<SyncFolder>(), [&] { return LocateSyncFolder(wait.Owner, folder.FolderId); });
    // A share that cannot be located adds no mailbox. Changes there do not prompt a check of this
    // wait, but the regular passes still look at it.
    if (!place) continue;
    std::string key = MailboxKey(place->Postoffice, place->Mailbox);
    // Three shares in one mailbox give one entry, and a share that leads back to the owner's own
    // mailbox gives none.
    if (std::ranges::none_of(mailboxes, [&](const WatchedMailbox& known) { return known.Key == key; })) {
      mailboxes.push_back({std::move(key), place->Postoffice, place->Mailbox});
    }
  }
  return mailboxes;
}

// `new_key` serves the log text alone; the answer does not depend on it. The caller must hold the
// registration's `Lock`.
void AnswerSuperseded(MonitorRequestData& wait, std::string_view new_key) {
  if (wait.EventResponse && wait.EventResponse->getRequest().Debug.IsEnabled()) {
    static constexpr std::string_view kText =
        "PingMapManager::CheckForExistingMonitoringRequest Existing %s with Key: %s was preemptively completed because "
        "this request supersedes it.\n";
    wait.EventResponse->getRequest().Debug.WriteDebugText(Printf(kText, wait.getCommand(), new_key));
    DebugLog(kText, wait.getCommand(), new_key);
  }
  GenerateResponse(wait, WaitEnd::Superseded);
}

}  // namespace

struct PingMapManager::Registration {
  // Key and Mailboxes are worked out from the parameter before it is moved into Wait. Members are
  // initialised in the order of their declaration, so both must stay declared above Wait, or they
  // would be made from a moved-from object.
  explicit Registration(MonitorRequestData wait)
      : Key(wait.GetKey()), Mailboxes(WatchedMailboxes(wait)), Wait(std::move(wait)) {}

  const std::string Key;
  const std::vector<WatchedMailbox> Mailboxes;
  /// Held while the wait is looked at or answered. Its owner, request id and folder ids never change, and need none.
  std::mutex Lock;
  MonitorRequestData Wait;
  // Set under `Lock` but read by RemoveAnswered without it, hence atomic.
  std::atomic<bool> IsAnswered = false;
};

bool PingMapManager::GetMonitoringRequest(const std::string& key) {
  const std::lock_guard lock(mutex_);
  return requests_.contains(key);
}

// With `mutex_` held. The keys of one device lie side by side.
PingMapManager::Registrations PingMapManager::TakeSuperseded(const MonitorRequestData& wait) {
  const std::string owner = wait.GetOwnerKey();
  const std::string key = wait.GetKey();
  Registrations superseded;
  // `requests_` is sorted without regard to case, so the walk begins at the first key not below
  // the owner's and ends at the first that no longer starts with it. Other devices' waits are not
  // visited.
  for (auto entry = requests_.lower_bound(owner); entry != requests_.end() && StartsWithNoCase(entry->first, owner);) {
    if (EqualsNoCase(entry->first, key) || entry->second->Wait.RequestOwnerMatches(wait)) {
      // This copy of the pointer keeps the registration alive once it is erased from the map,
      // until the caller has answered it.
      superseded.push_back(entry->second);
      entry = requests_.erase(entry);
    } else {
      ++entry;
    }
  }
  return superseded;
}

// One that a pass is answering just now is waited for, so that what follows finds it committed.
void PingMapManager::AnswerAllSuperseded(const Registrations& superseded, std::string_view new_key) {
  for (const auto& registration : superseded) {
    // Taken for one registration at a time, and with `mutex_` released, as a pass may hold it for
    // as long as an answer takes.
    const std::lock_guard lock(registration->Lock);
    AnswerSuperseded(registration->Wait, new_key);
  }
}

void PingMapManager::CheckForExistingMonitoringRequest(const MonitorRequestData& wait) {
  Reported([&] {
    std::unique_lock lock(mutex_);
    const Registrations superseded = TakeSuperseded(wait);
    // The waits are out of the map already, so no later pass will pick them up. Answering with
    // `mutex_` held would let one slow device block registrations, the start of passes and
    // MailboxChanged.
    lock.unlock();
    AnswerAllSuperseded(superseded, wait.GetKey());
  });
}

bool PingMapManager::RegisterMonitoringRequest(MonitorRequestData wait) {
  return Reported([&] {
    // The interval must be running before the wait enters the map, as a pass may test it for
    // expiry from then on.
    wait.StartPingInterval();
    // Built before `mutex_` is taken, because the constructor locates shared folders.
    const auto registration = std::make_shared<Registration>(std::move(wait));
    MonitorRequestData& registered = registration->Wait;
    // Noted while no other thread can reach the wait. A wait without an EventResponse is
    // registered as well, but starts neither thread.
    const bool is_held_back = registered.EventResponse != nullptr;

    DebugLogByLevel(kPingTraceLevel, "Status: Check for existing Monitoring Request\n");
    std::unique_lock lock(mutex_);
    // Done under the same lock as the emplace below, which would leave an entry with an equal key
    // in place and drop the new one. The older waits are taken out, and answered, even when the
    // new one is then refused.
    const Registrations superseded = TakeSuperseded(registered);
    // The last pass may be over already, and without a thread there would be none.
    const bool accepted = thread_state_ != PingThreadState::Stopping && (!is_held_back || StartPingingThread());
    if (accepted) requests_.emplace(registration->Key, registration);
    if (accepted && is_held_back) StartPromptThread();
    lock.unlock();

    AnswerAllSuperseded(superseded, registration->Key);
    if (accepted) {
      // Only after the wait is in the map: a pass that ran in between would otherwise find its
      // mailbox without a wait and stop listening to it.
      ListenToMailboxesOf(*registration);
      DebugLog("Monitoring request registered for %s/%s for %d folders.\n", registered.Owner.Postoffice,
               registered.Owner.Mailbox, registered.Folders.Entries.size());
    } else {
      DebugLog("Warning: Monitoring request could not be registered\n");
      // Needs no `Lock`, as a refused registration was never in the map and no other thread knows
      // it.
      GenerateResponse(registered, WaitEnd::Finalised);
    }
    return accepted;
  });
}

void PingMapManager::UnRegisterMonitoringRequest(const MonitorRequestData& wait) {
  const std::lock_guard lock(mutex_);
  const auto entry = requests_.find(wait.GetKey());
  // The key may have passed to a newer wait.
  if (entry != requests_.end() && entry->second->Wait.RequestId == wait.RequestId) requests_.erase(entry);
}

// Copies the pointers so that a pass can work without `mutex_`. A wait unregistered meanwhile
// lives on until the pass lets go of it, and one registered after the copy has its turn in the
// next pass.
PingMapManager::Registrations PingMapManager::AllRegistrations() {
  Registrations all;
  const std::lock_guard lock(mutex_);
  all.reserve(requests_.size());
  for (const auto& [key, registration] : requests_) all.push_back(registration);
  return all;
}

PingMapManager::Registrations PingMapManager::RegistrationsOn(const std::set<std::string>& mailboxes) {
  Registrations found;
  const std::lock_guard lock(mutex_);
  for (const auto& [key, registration] : requests_) {
    // A wait is added once, even when several of its mailboxes have changed.
    if (std::ranges::any_of(registration->Mailboxes,
                            [&](const WatchedMailbox& mailbox) { return mailboxes.contains(mailbox.Key); })) {
      found.push_back(registration);
    }
  }
  return found;
}

void PingMapManager::RemoveAnswered(const Registrations& checked) {
  for (const auto& registration : checked) {
    if (!registration->IsAnswered) continue;
    DebugLogByLevel(kPingTraceLevel, "PingList::Removing monitoring request (%s) from ping list.\n", registration->Key);
    // Compares request ids, so a new wait that the device has registered under the same key since
    // its answer stays in the map.
    UnRegisterMonitoringRequest(registration->Wait);
  }
}

void PingMapManager::CheckAll(const Registrations& waits, Finalise finalise) {
  // One glance serves the whole call, so ten waits on one folder cost one look at it. It must not
  // outlive the call, as it would go on showing the store as it was.
  StoreGlance store;
  CheckEach(waits.size(), [&](std::size_t index) {
    Registration& registration = *waits[index];
    // The passes, the prompt checks and a superseding request can reach the same wait at once.
    // Whichever comes second finds it inactive, and ProcessMonitorRequest then leaves it alone.
    const std::lock_guard lock(registration.Lock);
    ProcessMonitorRequest(registration.Wait, finalise, store);
    // Also true for a wait that was superseded before its turn; removing it again then finds
    // nothing to erase.
    registration.IsAnswered = !registration.Wait.IsActive();
  });
  RemoveAnswered(waits);
}

void PingMapManager::ListenToMailboxesOf(const Registration& registration) {
  for (const WatchedMailbox& mailbox : registration.Mailboxes) {
    {
      const std::lock_guard lock(mutex_);
      // The entry is claimed before listening starts, so of two waits registered together on one
      // mailbox only the first goes on to ListenToMailbox, which is called without `mutex_`.
      if (!listened_.try_emplace(mailbox.Key, mailbox.Postoffice, mailbox.Mailbox).second) continue;
    }
    if (ListenToMailbox(mailbox.Postoffice, mailbox.Mailbox)) continue;
    const std::lock_guard lock(mutex_);
    // Withdraws the claim, so that the next wait on this mailbox tries again. Until then the
    // regular passes find its changes.
    listened_.erase(mailbox.Key);
  }
}

void PingMapManager::StopListeningToIdleMailboxes(bool all) {
  std::vector<std::pair<std::string, std::string>> idle;
  {
    const std::lock_guard lock(mutex_);
    std::set<std::string> watched;
    // With `all`, `watched` stays empty and each mailbox listened to counts as idle.
    if (!all) {
      for (const auto& [key, registration] : requests_) {
        for (const WatchedMailbox& mailbox : registration->Mailboxes) watched.insert(mailbox.Key);
      }
    }
    for (auto entry = listened_.begin(); entry != listened_.end();) {
      if (watched.contains(entry->first)) {
        ++entry;
      } else {
        // The names are moved out so that the listening can be stopped after `mutex_` is released.
        idle.push_back(std::move(entry->second));
        entry = listened_.erase(entry);
      }
    }
  }
  for (const auto& [postoffice, mailbox] : idle) StopListeningToMailbox(postoffice, mailbox);
}

void PingMapManager::MailboxChanged(std::string_view postoffice, std::string_view mailbox) {
  Guarded([&] {
    std::string key = MailboxKey(postoffice, mailbox);
    const std::lock_guard lock(mutex_);
    // Without a wait or a prompt thread nobody would empty the set, so the change is dropped.
    if (requests_.empty() || !prompt_thread_.joinable()) return;
    // Being a set, it folds repeated changes of one mailbox into a single check until the prompt
    // thread collects them.
    changed_mailboxes_.insert(std::move(key));
    // The passes rest on the same condition variable, so notify_one might wake one of them and
    // leave the prompt thread asleep.
    state_changed_.notify_all();
  });
}

void PingMapManager::ProcessChangedMailboxes(const std::set<std::string>& mailboxes) {
  Reported([&] {
    const Registrations waits = RegistrationsOn(mailboxes);
    if (!waits.empty()) CheckAll(waits, Finalise::No);
  });
}

void PingMapManager::ProcessPingList(Finalise finalise) {
  Reported([&] {
    DebugLogByLevel(kPingTraceLevel, finalise == Finalise::All ? "PingList::Waiting to shut down ping list.\n"
                                                               : "PingList::Waiting to access ping list.\n");
    const Registrations waits = AllRegistrations();
    // Comes before the checks: a wait answered in this pass is still in `requests_` here, so its
    // mailboxes are kept until the next pass at least. It also comes before the return for an
    // empty list, or the last mailboxes would never be let go.
    StopListeningToIdleMailboxes(finalise == Finalise::All);
    if (waits.empty()) {
      DebugLogByLevel(kPingTraceLevel, "PingList::Nothing in ping list to check.\n");
      return;
    }

    CheckAll(waits, finalise);
    if (LogActiveSyncPing()) {
      DebugLog("Process PingList completed monitoring pass and checked the status of %d active requests.\r\n",
               waits.size());
    }
  });
}

}  // namespace ombrelin
