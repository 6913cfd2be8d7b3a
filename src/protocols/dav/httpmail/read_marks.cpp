#include "protocols/dav/httpmail/read_marks.h"

#include "foundation/strings.h"
#include "store/index/change_notices.h"
#include "store/index/direct_operations.h"
#include "store/index/index_rows.h"
#include "store/index/store_index.h"

namespace ombrelin {
namespace {

constexpr std::string_view kSeenFlag = "\\SEEN";

}  // namespace

ReadMarks::ReadMarks(std::string_view postoffice, std::string_view mailbox, std::string_view folder) {
  STOREINDEXTYPE index;
  if (!StoreIndex_GetSnapshot(index, postoffice, mailbox, folder)) return;
  for (const IndexItem& item : index.SortedIndex.SelectAll()) {
    read_.insert_or_assign(item.Id(), ContainsNoCase(item.GetPropertyAsString("FLAGSTATUS"), kSeenFlag));
  }
}

bool ReadMarks::IsRead(std::string_view message_id, bool in_file) const {
  const auto found = read_.find(message_id);
  return found != read_.end() ? found->second : in_file;
}

FileStatus SetReadStatus(std::string_view postoffice, std::string_view mailbox, std::string_view folder,
                         std::string_view ids, bool read) {
  const std::string change = Concat(read ? "+" : "-", kSeenFlag);
  std::string listed;
  for (const std::string_view id : SplitDelimitedString(ids, '\n')) {
    const std::string_view trimmed = Trim(id);
    if (trimmed.empty()) continue;
    if (!listed.empty()) listed += ',';
    listed += trimmed;
  }
  if (listed.empty()) return {};
  if (!Direct_StoreIndex_UpdateItem(postoffice, mailbox, folder, listed, change)) return FileError::AccessDenied;
  GenerateNotifications({.Action = "MOD",
                         .ObjectType = "MSG",
                         .AccountName = postoffice,
                         .UserID = mailbox,
                         .FolderPath = folder,
                         .Data = change,
                         .MessageID = ids},
                        {.Protocol = "HTTPMAIL"});
  return {};
}

}  // namespace ombrelin
