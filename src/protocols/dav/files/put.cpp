// PUT of a file: the new version is written and flushed beside the old one and renamed over it, so that a failed
// upload leaves the file as it was. A large one is written as it arrives (DAV_BeginPUT). Only its name is settled
// under the folder's lock, together with the other uploads that wait for it (upload_group.h).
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
#include "protocols/dav/files/upload_group.h"
#include "store/folders/change_stamp.h"
#include "store/index/files/clean_folders.h"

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

// Only the names that the upload itself needs are looked up: its folder, and whether its name is a folder's.
UploadPlace FindUploadPlace(const MESSAGECOMMANDPACK& command) {
  auto target = GetFileAreaTarget(command, command.RequestURI);
  if (!target) return {.Refusal = kHttpForbidden};
  const auto folder = target->ParentFolder();
  const auto directory = folder ? target->Directory(*folder) : std::nullopt;
  if (!directory || target->Path.Name.empty() || !FolderExists(*directory)) return {.Refusal = kHttpConflict};
  const auto as_folder = target->Folder();
  const auto as_directory = as_folder ? target->Directory(*as_folder) : std::nullopt;
  if (as_directory && FolderExists(*as_directory)) return {.Refusal = kHttpConflict};
  return {std::move(target), *folder, *directory};
}

/// A file stored as it arrives, under a new id of its folder until the upload is answered.
class ArrivingUpload final : public ArrivingBody {
 public:
  ArrivingUpload(std::string path, StoredFileWriter writer) : path_(std::move(path)), writer_(std::move(writer)) {}

  static std::unique_ptr<ArrivingUpload> Begin(const UploadPlace& place) {
    std::string path = JoinPath(place.Directory, GetMessageID());
    // The copy is no item: the folder stays known as clean across it, and readers need not list it again.
    OwnFolderChanges changes(place.Directory, StoreKind::FileArea);
    auto writer = StoredFileWriter::Begin(path, place.Target->Path.Name, {.NewName = true});
    if (!writer) return nullptr;
    changes.Finish(changes.IndexFileAtStart());
    return std::make_unique<ArrivingUpload>(std::move(path), *std::move(writer));
  }

  std::string_view Path() const override { return path_; }
  FileStatus Flush(FileTime modified) override { return writer_.FlushAhead(modified); }
  FileStatus Keep(std::string_view path, FileTime modified, bool new_name) override {
    return writer_.CommitLeavingDirectory(path, modified, new_name);
  }
  std::optional<std::string_view> WrittenWhole() const override { return writer_.WrittenWhole(); }

 private:
  void Store(std::string_view piece) override { writer_.Write(piece); }

  const std::string path_;
  StoredFileWriter writer_;
};

HttpResponse FailedUpload(const MESSAGECOMMANDPACK& command, const UploadPlace& place, FileStatus status) {
  DebugLog("TQ-EXXXX: [%lld] Could not store %s in %s: %s\r\n", static_cast<long long>(command.ConnectionId),
           place.Target->Path.Name, place.Folder, DescribeFileError(status.Error()));
  return TQ_HTTP_Response(&command, kHttpInternalError);
}

HttpResponse StoreUpload(MESSAGECOMMANDPACK& command) {
  const UploadPlace place = FindUploadPlace(command);
  if (!place.Target) return TQ_HTTP_Response(&command, place.Refusal);
  const FileAreaTarget& target = *place.Target;
  command.ItemData.Folder = place.Folder;

  // The file goes to the disk before the folder's lock is taken, beside those of the other uploads.
  std::unique_ptr<ArrivingUpload> own;
  ArrivingBody* file = command.StoredBody;
  if (!file) {
    own = ArrivingUpload::Begin(place);
    if (!own) return FailedUpload(command, place, FileError::AccessDenied);
    own->Add(command.Body);
    file = own.get();
  }
  WaitingUpload upload{.ClientName = target.Path.Name,
                       .NewId = GetFileNameFromPath(file->Path()),
                       .Stamp = PackedChangeStampNow(),
                       .File = file};
  if (const FileStatus flushed = file->Flush(upload.Stamp); !flushed) return FailedUpload(command, place, flushed);
  PlaceUpload({target.Postoffice, target.Mailbox, place.Folder, place.Directory}, upload);

  command.ItemData.ItemId = upload.Id;
  switch (upload.Result) {
    case WaitingUpload::Outcome::NoFolder:
      // The folder was found above: one that cannot be opened now is busy, not missing.
      return FolderExists(place.Directory) ? FolderBusy(command) : TQ_HTTP_Response(&command, kHttpConflict);
    case WaitingUpload::Outcome::FolderBusy:
      return FolderBusy(command);
    case WaitingUpload::Outcome::Failed:
      return FailedUpload(command, place, upload.Placed ? FileStatus(FileError::DeviceFault) : upload.Placed);
    case WaitingUpload::Outcome::Stored:
      break;
  }
  if (upload.Replaced) {
    DebugLog("TQ-IXXXX: [%lld] Replacing existing item : %s with client id: %s\r\n",
             static_cast<long long>(command.ConnectionId), upload.Id, target.Path.Name);
  }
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
  return ArrivingUpload::Begin(place);
}

}  // namespace ombrelin
