// The texts that describe a change to the server's other services.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ombrelin {

/// Asks the attached services to write out what they hold for a folder.
inline constexpr std::string_view kCommitNotification = "COMMIT";

/// What a text sent to another service begins and ends with.
inline constexpr std::string_view kNotifyPrefix = "[TQ_NOTIFY]\t";
inline constexpr std::string_view kNotificationEnd = "\r\n\r\n";

/// The fields of a generic notification. They are borrowed for the call that writes them.
struct StoreChange {
  std::string_view Action{};      ///< "ADD", "MOD", "DEL", "NEW", "BDEL" or "NFY"
  std::string_view ObjectType{};  ///< "MSG", "FLD" or "VCF"
  std::string_view AccountName{};
  std::string_view UserID{};
  std::string_view FolderPath{};
  std::string_view Data{};
  std::string_view MessageID{};  ///< one id, or several, each followed by CR LF
};

/// The seven fields, separated by tabs. A tab or line end inside a field becomes '_'.
std::string BuildGenericResponseHeader(const StoreChange& change);

/// The same, with the end mark.
std::string BuildNotificationStream(const StoreChange& change);

/// A generic text addressed to one line of an activity table, with the end mark.
std::string BuildRemoteNotification(int64_t signal_address, std::string_view session, std::string_view generic_text);

/// The action of a notification.
enum class NotificationAction {
  Add = 0,
  Modify = 1,
  Delete = 2,
  New = 3,
  Commit = 4,
  Notify = 5,
  BatchDelete = 102,
  Unknown = 200,
};

/// A remote notification, taken apart.
struct TQ_NOTIFICATION_TYPE {
  std::string Header{};
  int64_t SignalAddress = 0;
  std::string SessionID{};
  std::string Action{};
  NotificationAction ActionCode = NotificationAction::Unknown;
  std::string ObjectType{};
  std::string AccountName{};
  std::string UserID{};
  std::string FolderPath{};
  std::string Data{};
  std::vector<std::string> MessageIDs{};
};

/// Takes a remote notification apart; the fields it lacks stay empty.
TQ_NOTIFICATION_TYPE ParseGenericNotificationData(std::string_view text);

}  // namespace ombrelin
