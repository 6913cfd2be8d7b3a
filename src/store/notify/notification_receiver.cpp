#include "store/notify/notification_receiver.h"

#include <algorithm>

#include "foundation/debug_log.h"
#include "foundation/errors.h"
#include "foundation/strings.h"
#include "platform/process.h"
#include "store/notify/change_listener.h"
#include "store/notify/mailbox_listening.h"
#include "store/notify/notification_provider.h"
#include "store/notify/notification_text.h"
#include "store/notify/service_uid.h"
#include "store/notify/tab_fields.h"

namespace ombrelin {
namespace {

constexpr int kCallDebugLevel = 10;
constexpr std::string_view kInvalidMethod = "Invalid Method\n";

}  // namespace

void NotificationReceiver::ProcessNotification(std::string_view text) {
  DebugLogByLevel(kCallDebugLevel, "Notification Received. %d active notifications. Input: %s\n", ++active_calls_,
                  text);
  Guarded([&] { Serve(text); });
  DebugLogByLevel(kCallDebugLevel, "Notification Completed. %d active notifications.\n", --active_calls_);
}

void NotificationReceiver::Serve(std::string_view text) {
  // A request ends with its line, if it has an end at all.
  const std::string_view request = TrimRight(text, "\r\n");
  if (StartsWithNoCase(text, "[TQ_STATUS]\t")) {
    const std::string_view service = GetTabField(request, 2);
    actions_->DumpConnections(ContainsNoCase(service, "-OU") ? StatusDirection::Outbound : StatusDirection::Inbound,
                              service);
  } else if (StartsWithNoCase(text, "[TQ_ACTION]\t")) {
    ExecuteRPCAction(request);
  } else if (StartsWithNoCase(text, "[TQ_KILL]\t")) {
    if (const auto connection = ParseInteger(GetTabField(request, 3))) actions_->CloseConnection(*connection);
  } else if (text.starts_with(kPartKeyPrefix)) {
    ReceivePart(text);
  } else {
    Deliver(text);
  }
}

void NotificationReceiver::ExecuteRPCAction(std::string_view text) {
  if (EqualsNoCase(GetTabField(text, 2), "SHUTDOWN")) {
    actions_->ReleaseLibrary();
  } else {
    actions_->ProcessAbuseCommand(text);
  }
}

void NotificationReceiver::ReceivePart(std::string_view part) {
  const auto key_and_text = SplitOnce(part, "}");
  if (!key_and_text) {
    WriteStandardOutput("Received crappy multi-part notificaton\n");
  } else if (const std::optional<std::string> whole = JoinPart(key_and_text->first, key_and_text->second)) {
    Deliver(*whole);
  } else {
    WriteStandardOutput(kInvalidMethod);
  }
}

// The whole text, once this part completes it.
std::optional<std::string> NotificationReceiver::JoinPart(std::string_view key, std::string_view text) {
  const std::lock_guard lock(in_progress_mutex_);
  const auto entry = in_progress_.try_emplace(std::string(key)).first;
  std::string& joined = entry->second;
  const size_t searched = joined.size() - std::min(joined.size(), kNotificationEnd.size());
  joined += text;
  if (joined.find(kNotificationEnd, searched) == npos) return std::nullopt;
  return std::move(in_progress_.extract(entry).mapped());
}

void NotificationReceiver::Deliver(std::string_view text) {
  if (!StartsWithNoCase(text, kNotifyPrefix)) {
    WriteStandardOutput(kInvalidMethod);
  } else if (GetTabField(text, 3) == ServiceUID()) {
    // The lines of the change listener are not the subscriber's.
    if (ToInt64(GetTabField(text, 2)) != kChangeListenerSignal) actions_->NotifySubscriber(text);
    TellChangeListenerRemote(text);
  }
}

}  // namespace ombrelin
