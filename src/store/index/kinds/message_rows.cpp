#include "store/index/kinds/message_rows.h"

#include "foundation/dates.h"
#include "foundation/files.h"
#include "foundation/strings.h"
#include "platform/file_system.h"
#include "store/index/files/index_settings.h"
#include "store/index/flag_list.h"
#include "store/index/item_kind.h"
#include "store/index/message_file.h"

namespace ombrelin {
namespace {

constexpr std::string_view kSizePrefix = "SIZE=";
constexpr std::string_view kExtraPropertiesPrefix = "0xe9f=";

std::string FlagStatusOf(const MessageSummary& message) {
  std::string flags = message.TempFlags;
  AppendToFlagList(flags, message.Read && !flags.empty() ? "\\SEEN" : "\\RECENT");
  return flags;
}

// The file's time becomes its row's stamp to the tick, so that a scan can tell any later write from it, even one within
// the same step and of the same size. Not when the file was written again since it was read: the next scan sees that.
void AdoptRowStamp(const IndexItem& item, const MessageSummary& message) {
  const FileTime stamp = RowStamp(item);
  if (stamp == FileTime{} || stamp == message.Written) return;
  const std::optional<std::string> path = StoreIndex_GetItemFilePath(item);
  if (path && GetFileModifiedFileTime(*path) == message.Written) SetFileModifiedTime(*path, stamp);
}

// What the file alone decides.
void SetFileProperties(IndexItem& item, const MessageSummary& message) {
  item.SetProperty("ATTACHMENTS", message.HasAttachments);
  item.SetNodeText("MESSAGEDATE", message.MessageDate);
  item.SetProperty("MODIFIEDDATE", message.Modified);
  item.SetNodeText("RECEIVED", message.ReceivedDate);
  item.SetProperty("SIZE", static_cast<uint32_t>(message.Size));
  item.SetNodeText("SUBJECT", message.Subject);
  if (GetIndexSettings().Duplicates != DuplicateRule::Allow) item.SetNodeText("MSGID", message.MessageId);
  AdoptRowStamp(item, message);
}

// What the headers give a new row, and clients may change afterwards. The read mark among them: from now on the row's
// flags hold it, for every protocol, and a file that says otherwise is only older.
void SetInitialProperties(IndexItem& item, const MessageSummary& message) {
  item.SetNodeText("CC", message.Cc);
  item.SetNodeText("CLASS", message.Class);
  item.SetNodeText("FLAGSTATUS", FlagStatusOf(message));
  item.SetProperty("READ", message.Read);
  item.SetNodeText("FROM", message.From);
  item.SetProperty("IMPORTANCE", static_cast<uint32_t>(message.Importance));
  item.SetProperty("STATE", 0);
  if (!message.ThreadIndex.empty()) item.SetNodeText("THREAD", message.ThreadIndex);
  item.SetNodeText("TO", message.To);
}

}  // namespace

FileTime RowStamp(const IndexItem& item) {
  return ConvertFileTime64ToFileTime(static_cast<DosTime>(item.GetPropertyAsInteger("MODIFIEDDATE")));
}

void SetIndexNodeData(IndexItem& item, const MessageSummary& message) {
  item.SetNodeText("CATEGORIES", message.Keywords);
  SetInitialProperties(item, message);
  SetFileProperties(item, message);
}

void DOMUpdateNodeData(IndexItem& item, const MessageSummary& message) {
  const auto old_stamp = static_cast<uint32_t>(item.GetPropertyAsInteger("MODIFIEDDATE"));
  if (old_stamp == 0) SetInitialProperties(item, message);
  SetFileProperties(item, message);

  // The file changed within the step of the row's stamp, or that stamp had run ahead of the clock.
  if (message.Modified <= old_stamp) {
    item.SetProperty("MODIFIEDDATE", old_stamp);
    GetItemKind(item.Kind()).StampItem(item);
  }
}

bool LoadMessageRow(IndexItem& item, std::string_view flags) {
  const std::optional<std::string> path = StoreIndex_GetItemFilePath(item);
  if (!path) return false;
  std::optional<MessageSummary> message = GetMessageHeaders(
      *path, {.TempFlags = std::string(IsFlagList(flags) ? flags : ""), .UidBranding = UIDMsgBrandingEnabled()});
  if (!message) return false;

  if (ContainsNoCase(message->TempFlags, "SEEN")) message->Read = true;
  if (const auto size = GetSizeOverride(flags)) message->Size = static_cast<uint64_t>(ToInt64(*size));
  if (item.HasProperty("UID")) {
    DOMUpdateNodeData(item, *message);
  } else {
    SetIndexNodeData(item, *message);
  }
  if (StartsWithNoCase(flags, kExtraPropertiesPrefix)) item.SetNodeText("ATTRIBUTES", flags);
  return true;
}

bool IsFlagList(std::string_view flags) {
  return !StartsWithNoCase(flags, kSizePrefix) && !StartsWithNoCase(flags, kExtraPropertiesPrefix);
}

std::optional<std::string_view> GetSizeOverride(std::string_view flags) {
  if (!StartsWithNoCase(flags, kSizePrefix)) return std::nullopt;
  return flags.substr(kSizePrefix.size());
}

}  // namespace ombrelin
