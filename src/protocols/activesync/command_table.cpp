#include "protocols/activesync/command_table.h"

#include "platform/ascii.h"
#include "protocols/activesync/commands/folder_create.h"
#include "protocols/activesync/commands/folder_delete.h"
#include "protocols/activesync/commands/folder_sync.h"
#include "protocols/activesync/commands/folder_update.h"
#include "protocols/activesync/commands/get_attachment.h"
#include "protocols/activesync/commands/get_hierarchy.h"
#include "protocols/activesync/commands/get_item_estimate.h"
#include "protocols/activesync/commands/item_operations.h"
#include "protocols/activesync/commands/meeting_response.h"
#include "protocols/activesync/commands/move_items.h"
#include "protocols/activesync/commands/ping.h"
#include "protocols/activesync/commands/provision.h"
#include "protocols/activesync/commands/resolve_recipients.h"
#include "protocols/activesync/commands/search.h"
#include "protocols/activesync/commands/send_mail.h"
#include "protocols/activesync/commands/settings.h"
#include "protocols/activesync/commands/smart_reply.h"
#include "protocols/activesync/commands/sync.h"

namespace ombrelin {

const AS_Command* FindCommand(std::string_view name) {
  using enum AS_CodePage;
  static const AS_Command commands[] = {
      {"FolderSync", AS_Cmd_FolderSync, {FolderHierarchy}},
      {"FolderCreate", AS_Cmd_FolderCreate, {FolderHierarchy}},
      {"FolderUpdate", AS_Cmd_FolderUpdate, {FolderHierarchy}},
      {"FolderDelete", AS_Cmd_FolderDelete, {FolderHierarchy}},
      {"GetHierarchy", AS_Cmd_GetHierarchy, {FolderHierarchy, AirSync, AirSyncBase}},

      {"Sync", AS_Cmd_Sync, {AirSync, AirSyncBase, Contacts, Tasks, Calendar, Email, Email2, Notes, Contacts2}},
      {"GetItemEstimate", AS_Cmd_GetEstimate, {ItemEstimate}},

      {"Ping", AS_Cmd_Ping, {Ping}},

      {"SendMail", AS_Cmd_SendMail, {ComposeMail}},
      {"SmartForward", AS_Cmd_SmartForward, {ComposeMail}},
      {"SmartReply", AS_Cmd_SmartReply, {ComposeMail}},

      {"ItemOperations",
       AS_Cmd_ItemOperations,
       {ItemOperations, AirSync, AirSyncBase, Contacts, Tasks, Calendar, Email, Email2, Notes, Contacts2}},
      {"GetAttachment", AS_Cmd_GetAttachment, {}},
      {"MoveItems", AS_Cmd_MoveItems, {Move}},

      {"MeetingResponse", AS_Cmd_MeetingResponse, {MeetingResponse}},
      {"ResolveRecipients", AS_Cmd_ResolveRecipients, {ResolveRecipients}},

      {"Search",
       AS_Cmd_Search,
       {Search, AirSync, AirSyncBase, Contacts, Tasks, Calendar, Email, Email2, Notes, Contacts2, Gal}},

      {"Settings", AS_Cmd_Settings, {Settings}},
      {"Provision", AS_Cmd_Provision, {Provision, Settings}},
  };
  for (const AS_Command& command : commands) {
    if (command.Handler != nullptr && EqualsNoCase(command.Name, name)) return &command;
  }
  return nullptr;
}

}  // namespace ombrelin
