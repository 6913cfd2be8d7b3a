#include "protocols/activesync/commands/folder_create.h"

#include "foundation/errors.h"
#include "protocols/activesync/folders/folder_edit.h"

namespace ombrelin {

HandlerResult AS_Cmd_FolderCreate(AS_HTTPRequest& request, AS_HTTPResponse& response) {
  return Reported([&] {
    const XmlNode root = request.Root("FolderCreate");
    FolderEdit edit(request.Device());
    const auto parent = edit.FindParent(root.Child("ParentId").Text());
    const auto collection_id = parent ? edit.Create(*parent, root.Child("DisplayName").Text()) : std::nullopt;

    AS_Writer xml = response.StartBody("FolderCreate");
    xml.Status(collection_id ? FolderStatus::Success : FolderStatus::NotCreated);
    if (collection_id) xml.Element("SyncKey", edit.Finish()).Element("ServerId", *collection_id);
    response.SetBody(std::move(xml));
    return HandlerResult::Handled;
  });
}

}  // namespace ombrelin
