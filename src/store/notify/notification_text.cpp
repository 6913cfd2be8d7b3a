#include "store/notify/notification_text.h"

#include <utility>

#include "foundation/strings.h"
#include "store/notify/tab_fields.h"

namespace ombrelin {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr int kRemoteFieldCount = 10;

constexpr std::pair<std::string_view, NotificationAction> kActions[] = {
    {"ADD", NotificationAction::Add},          {"MOD", NotificationAction::Modify},
    {"DEL", NotificationAction::Delete},       {"NEW", NotificationAction::New},
    {"COMMIT", NotificationAction::Commit},    {"NFY", NotificationAction::Notify},
    {"BDEL", NotificationAction::BatchDelete},
};

NotificationAction ActionCodeOf(std::string_view action) {
  for (const auto& [name, code] : kActions) {
    if (EqualsNoCase(action, name)) return code;
  }
  return NotificationAction::Unknown;
}

std::vector<std::string> SplitIds(std::string_view list) {
  std::vector<std::string> ids;
  for (std::string_view id : SplitDelimitedString(list, '\n')) {
    id = TrimRight(id, "\r");
    if (!id.empty()) ids.emplace_back(id);
  }
  return ids;
}

// The list with only the line ends that close an id.
std::string CleanIdList(std::string_view list) {
  std::string cleaned;
  for (const std::string& id : SplitIds(list)) cleaned.append(JoinTabFields({id})).append(kLineEnd);
  if (!cleaned.empty() && !list.ends_with(kLineEnd)) cleaned.resize(cleaned.size() - kLineEnd.size());
  return cleaned;
}

}  // namespace

std::string BuildGenericResponseHeader(const StoreChange& change) {
  return Concat(JoinTabFields({change.Action, change.ObjectType, change.AccountName, change.UserID, change.FolderPath,
                               change.Data}),
                "\t", CleanIdList(change.MessageID));
}

std::string BuildNotificationStream(const StoreChange& change) {
  return Concat(BuildGenericResponseHeader(change), kNotificationEnd);
}

std::string BuildRemoteNotification(int64_t signal_address, std::string_view session, std::string_view generic_text) {
  return Concat(kNotifyPrefix, JoinTabFields({std::to_string(signal_address), session}), "\t", generic_text,
                Contains(generic_text, kNotificationEnd) ? "" : kNotificationEnd);
}

TQ_NOTIFICATION_TYPE ParseGenericNotificationData(std::string_view text) {
  std::vector<std::string_view> fields =
      SplitDelimitedString(text.substr(0, text.find(kNotificationEnd)), '\t', kRemoteFieldCount);
  fields.resize(kRemoteFieldCount);
  return {.Header = std::string(fields[0]),
          .SignalAddress = ToInt64(fields[1]),
          .SessionID = std::string(fields[2]),
          .Action = std::string(fields[3]),
          .ActionCode = ActionCodeOf(fields[3]),
          .ObjectType = std::string(fields[4]),
          .AccountName = std::string(fields[5]),
          .UserID = std::string(fields[6]),
          .FolderPath = std::string(fields[7]),
          .Data = std::string(fields[8]),
          .MessageIDs = SplitIds(fields[9])};
}

}  // namespace ombrelin
