// What becomes of the texts that the server's other services send.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "store/notify/notification_actions.h"

namespace ombrelin {

/// Any number of threads may call at once.
class NotificationReceiver {
 public:
  explicit NotificationReceiver(std::shared_ptr<NotificationActions> actions) : actions_(std::move(actions)) {}

  /// Serves a status request, an action, a request to close a connection, or a notification, whole or in parts.
  /// Notifications for another process are dropped. A failure is reported, never thrown.
  void ProcessNotification(std::string_view text);

 private:
  void Serve(std::string_view text);
  void ExecuteRPCAction(std::string_view text);
  void ReceivePart(std::string_view part);
  std::optional<std::string> JoinPart(std::string_view key, std::string_view text);
  void Deliver(std::string_view text);

  const std::shared_ptr<NotificationActions> actions_;
  std::atomic<int> active_calls_ = 0;
  std::mutex in_progress_mutex_;
  std::map<std::string, std::string> in_progress_;  // the text gathered so far, by key
};

}  // namespace ombrelin
