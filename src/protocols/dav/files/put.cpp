// PUT of a file: the new version is written beside the old one and renamed over it, so that a failed upload leaves
// the file as it was. A large one is written as it arrives (DAV_BeginPUT), and only its name is settled at the end.
#include "foundation/debug_log.h"
#include "foundation/files.h"
#include "foundation/item_ids.h"
#include "http/arriving_body.h"
#include "http/logs/activity_log.h"
#include "http/logs/w3c_log.h"
#include "http/plain_answers.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "protocols/dav/files/file_area_methods.h"
#include "protocols/dav/files/file_area_target.h"
#include "protocols/dav/files/file_items.h"
#include "protocols/dav/files/stored_file.h"
#include "store/folders/change_stamp.h"
#include "store/index/files/clean_folders.h"
#include "store/items/store_provider.h"

namespace ombrelin {
namespace {

constexpr std::string_view kHttpConflict = "HTTP/1.1 409 Conflict\r\n";

/// Where an upload goes, or the status line that refuses it.
struct UploadPlace {
  std::optional<FileAreaTarget> Target;
  std::string Folder;  ///< relative: "$FILEROOT/Letters"
  std::string Directory;
  std::string_view Refusal;
};

UploadPlace FindUploadPlace(const MESSAGECOMMANDPACK& command) {
  auto target = GetFileAreaTarget(command, command.RequestURI);
  if (!target) return {.Refusal = kHttpForbidden};
  const auto folder = target->ParentFolder();
  const auto directory = folder ? target->Directory(*folder) : std::nullopt;
  if (!directory || target->Path.Name.empty()) return {.Refusal = kHttpConflict};
  if (GetServerResourceTypeByClientURL(target->Postoffice, target->Mailbox, target->Path) ==
      ServerResourceType::Folder) {
    return {.Refusal = kHttpConflict};
  }
  return {std::move(target), *folder, *directory};
}

/// A file stored as it arrives, under a new id of its folder until the upload is answered.
class ArrivingUpload final : public ArrivingBody {
 public:
  ArrivingUpload(std::string path, StoredFileWriter writer) : path_(std::move(path)), writer_(std::move(writer)) {}

  std::string_view Path() const override { return path_; }
  FileStatus Keep(std::string_view path, FileTime modified) override { return writer_.Commit(path, modified); }

 private:
  void Store(std::string_view piece) override { writer_.Write(piece); }

  const std::string path_;
  StoredFileWriter writer_;
};

/// The id of the item that the upload replaces, the folder's current one, else the new one that it takes.
std::string UploadedItemId(const MESSAGECOMMANDPACK& command, StoreFolder& folder, bool replaces,
                           std::string_view name) {
  if (replaces) {
    std::string id = folder.CurrentItem().Id();
    DebugLog("TQ-IXXXX: [%lld] Replacing existing item : %s with client id: %s\r\n",
             static_cast<long long>(command.ConnectionId), id, name);
    return id;
  }
  if (command.StoredBody) return std::string(GetFileNameFromPath(command.StoredBody->Path()));
  return GetMessageID();
}

HttpResponse StoreUpload(MESSAGECOMMANDPACK& command) {
  const UploadPlace place = FindUploadPlace(command);
  if (!place.Target) return TQ_HTTP_Response(&command, place.Refusal);
  const FileAreaTarget& target = *place.Target;
  command.ItemData.Folder = place.Folder;

  const auto open = OpenFileFolder(target.Postoffice, target.Mailbox, place.Folder);
  // The folder was found above: one that cannot be opened now is busy, not missing.
  if (!open) return FolderExists(place.Directory) ? FolderBusy(command) : TQ_HTTP_Response(&command, kHttpConflict);
  // Two uploads of one new name must not make two items of it.
  const StoreIndexLock lock(*open);
  if (!lock.IsLocked()) return FolderBusy(command);
  OwnFolderChanges changes(open->Location().FolderPath, StoreKind::FileArea);
  const bool replaces = SelectItemByClientFileName(*open, target.Path.Name);
  const std::string id = UploadedItemId(command, *open, replaces, target.Path.Name);
  command.ItemData.ItemId = id;

  const std::string path = JoinPath(place.Directory, id);
  const FileTime modified = NextPackedFileChangeStamp(path);
  const FileStatus written = command.StoredBody
                                 ? command.StoredBody->Keep(path, modified)
                                 : WriteStoredFile(path, target.Path.Name, command.Body, {.Modified = modified});
  if (!written) {
    DebugLog("TQ-EXXXX: [%lld] Could not store %s in %s: %s\r\n", static_cast<long long>(command.ConnectionId),
             target.Path.Name, place.Folder, DescribeFileError(written.Error()));
    return TQ_HTTP_Response(&command, kHttpInternalError);
  }
  // Indexed here, so that the folder need not be rescanned for it; where that fails, the next open rescans.
  if (IndexFileItem(target.Postoffice, target.Mailbox, place.Folder, id, replaces)) changes.Finish();
  return TQ_HTTP_Response(&command, kHttpCreated);
}

}  // namespace

HandlerReply DAV_MsgPUT(const RequestAttributes&, MESSAGECOMMANDPACK& command) {
  AddToActivityLogFile(command);
  const HttpResponse response = StoreUpload(command);
  W3CLogTransaction(command);
  return response;
}

std::unique_ptr<ArrivingBody> DAV_BeginPUT(const MESSAGECOMMANDPACK& command) {
  const UploadPlace place = FindUploadPlace(command);
  if (!place.Target) return nullptr;
  std::string path = JoinPath(place.Directory, GetMessageID());
  auto writer = StoredFileWriter::Begin(path, place.Target->Path.Name);
  if (!writer) return nullptr;
  return std::make_unique<ArrivingUpload>(std::move(path), *std::move(writer));
}

}  // namespace ombrelin
