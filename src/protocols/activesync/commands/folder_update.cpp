#include "protocols/activesync/commands/folder_update.h"

#include "protocols/activesync/folders/folder_edit.h"

namespace ombrelin {
namespace {

constexpr std::string_view kCommand = "FolderUpdate";

// The device's new key. Without one, the dump says why.
std::optional<std::string> UpdateFolder(AS_HTTPRequest& request) {
  const XmlNode root = request.Root(kCommand);
  if (!root) {
    request.Debug.WriteDebugText(request.Root() ? "AS_Cmd_FolderUpdate: Malformed Request Syntax"
                                                : "AS_Cmd_FolderUpdate: Malformed Request Document");
    return std::nullopt;
  }
  const std::string server_id = root.Child("ServerId").Text();
  const std::string parent_id = root.Child("ParentId").Text();

  FolderEdit edit(request.Device());
  const auto folder = edit.FindUserFolder(server_id);
  const auto parent = edit.FindParent(parent_id);
  if (!folder || !parent) {
    request.Debug.WriteDebugParam_String("AS_Cmd_FolderUpdate: ServerId Collection Not Found",
                                         folder ? parent_id : server_id);
    return std::nullopt;
  }
  if (!edit.Move(*folder, *parent, root.Child("DisplayName").Text())) {
    request.Debug.WriteDebugText("AS_Cmd_FolderUpdate: TQ_MoveDirectory Failed");
    return std::nullopt;
  }
  return edit.Finish();
}

}  // namespace

HandlerResult AS_Cmd_FolderUpdate(AS_HTTPRequest& request, AS_HTTPResponse& response) {
  request.Debug.ClearDebug();
  const std::optional<std::string> key = UpdateFolder(request);

  AS_Writer xml = response.StartBody(kCommand);
  xml.Status(key ? FolderStatus::Success : FolderStatus::NotChanged);
  if (key) xml.Element("SyncKey", *key);
  response.SetBody(std::move(xml));
  request.OutputDebug(kCommand);
  return HandlerResult::Handled;
}

}  // namespace ombrelin
