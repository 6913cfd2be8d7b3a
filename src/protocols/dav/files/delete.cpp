// DELETE of a file or of a folder with all it holds.
#include "foundation/files.h"
#include "http/logs/activity_log.h"
#include "http/logs/w3c_log.h"
#include "platform/paths.h"
#include "protocols/dav/files/file_area_methods.h"
#include "protocols/dav/files/file_area_target.h"
#include "protocols/dav/files/file_items.h"
#include "store/folders/folder_directories.h"
#include "store/index/files/clean_folders.h"
#include "store/items/one_shot.h"

namespace ombrelin {
namespace {

// Tries the path as a folder first and then as an item of its parent folder. A path that leads to
// neither gets the same answer as a completed deletion.
std::string_view DeleteTarget(MESSAGECOMMANDPACK& command) {
  const auto target = GetFileAreaTarget(command, command.RequestURI);
  if (!target) return kHttpForbidden;
  if (const auto folder = target->Folder()) {
    const auto directory = target->Directory(*folder);
    if (directory && FolderExists(*directory)) {
      // The root of the file area is the mailbox's own, and stays.
      if (target->Path.Name.empty()) return kHttpForbidden;
      // Set up on the parent directory before the removal, as the directory itself will be gone,
      // and finished only when the removal succeeded.
      OwnFolderChanges changes(GetParentFromPath(*directory), StoreKind::FileArea);
      if (!TQ_RemoveDirectory(*directory)) return kHttpInternalError;
      changes.Finish();
      return kHttpDeleted;
    }
  }
  const auto parent = target->ParentFolder();
  if (!parent) return kHttpDeleted;
  command.ItemData.Folder = *parent;
  const std::string id = GetItemIDFromRequest(target->Postoffice, target->Mailbox, *parent, target->Path.Name);
  if (id.empty()) return kHttpDeleted;
  // Filled in before the deletion, so the command carries the folder and id even when it fails.
  command.ItemData.ItemId = id;
  const auto directory = target->Directory(*parent);
  OwnFolderChanges changes(directory.value_or(""), StoreKind::FileArea);
  const DeleteResult result = DeleteStoreItem(target->Postoffice, target->Mailbox, *parent, id, StoreKind::FileArea);
  // Every result other than Failed counts as deleted.
  if (result == DeleteResult::Failed) return kHttpInternalError;
  changes.Finish();
  return kHttpDeleted;
}

}  // namespace

HandlerReply DAV_MsgDELETE(const RequestAttributes&, MESSAGECOMMANDPACK& command) {
  AddToActivityLogFile(command);
  // The target is deleted while the response is being built, so the activity entry precedes the
  // deletion and the transaction entry follows it.
  const HttpResponse response = DavResponse(command, DeleteTarget(command));
  W3CLogTransaction(command);
  return response;
}

}  // namespace ombrelin
