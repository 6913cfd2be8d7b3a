#include "protocols/dav/caldav/item_notices.h"

#include "store/index/change_notices.h"

namespace ombrelin {

void NotifyItemChange(const MESSAGECOMMANDPACK& command, std::string_view action, std::string_view folder,
                      std::string_view item_id) {
  GenerateNotifications({.Action = action,
                         .ObjectType = "MSG",
                         .AccountName = command.Postoffice,
                         .UserID = command.Resource.ResourceMailbox,
                         .FolderPath = folder,
                         .MessageID = item_id},
                        {.Protocol = "HTTPMAIL"});
}

}  // namespace ombrelin
