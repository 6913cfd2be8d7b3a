/*
 * Passes changes on to one process-wide listener, with a single path for both kinds of text: a
 * generic one is given a header and then parsed by TellChangeListenerRemote like any other.
 */
#include "store/notify/change_listener.h"

#include <atomic>

namespace ombrelin {
namespace {

std::atomic<ChangeListener> listener = nullptr;

}  // namespace

void SetChangeListener(ChangeListener new_listener) { listener = new_listener; }

void TellChangeListener(std::string_view generic_text) {
  if (listener.load() == nullptr || generic_text.empty() || generic_text == kCommitNotification) return;
  TellChangeListenerRemote(BuildRemoteNotification(0, {}, generic_text));
}

void TellChangeListenerRemote(std::string_view remote_text) {
  // Loaded once, so that a listener cleared meanwhile cannot become null between check and call.
  const ChangeListener current = listener.load();
  if (current == nullptr) return;
  const TQ_NOTIFICATION_TYPE change = ParseGenericNotificationData(remote_text);
  if (change.ActionCode == NotificationAction::Commit || change.AccountName.empty()) return;
  current(change);
}

}  // namespace ombrelin
