#include "protocols/activesync/commands/folder_delete.h"

#include "protocols/activesync/folders/folder_edit.h"

namespace ombrelin {

HandlerResult AS_Cmd_FolderDelete(AS_HTTPRequest& request, AS_HTTPResponse& response) {
  FolderEdit edit(request.Device());
  const auto folder = edit.FindUserFolder(request.Root("FolderDelete").Child("ServerId").Text());
  const bool deleted = folder && edit.Delete(*folder);

  AS_Writer xml = response.StartBody("FolderDelete");
  xml.Status(deleted ? FolderStatus::Success : FolderStatus::NotChanged);
  if (deleted) xml.Element("SyncKey", edit.Finish());
  response.SetBody(std::move(xml));
  return HandlerResult::Handled;
}

}  // namespace ombrelin
