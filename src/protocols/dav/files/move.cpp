// MOVE and COPY of files and folders, to any place in the caller's own file area.
#include "formats/mime/header_editing.h"
#include "foundation/files.h"
#include "foundation/item_ids.h"
#include "foundation/strings.h"
#include "http/logs/activity_log.h"
#include "http/logs/w3c_log.h"
#include "http/plain_answers.h"
#include "platform/ascii.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "protocols/dav/files/file_area_methods.h"
#include "protocols/dav/files/file_area_target.h"
#include "protocols/dav/files/file_items.h"
#include "protocols/dav/files/stored_file.h"
#include "protocols/dav/framework/dav_dump.h"
#include "store/folders/change_stamp.h"
#include "store/folders/flag_files.h"
#include "store/folders/folder_directories.h"
#include "store/folders/folder_names.h"
#include "store/index/files/clean_folders.h"
#include "store/items/one_shot.h"
#include "store/items/store_provider.h"

namespace ombrelin {
namespace {

constexpr std::string_view kHttpNoContent = "HTTP/1.1 204 No Content\r\n";
constexpr std::string_view kHttpConflict = "HTTP/1.1 409 Conflict\r\n";

/// The outcome of a transfer: a status line, or a failure of the file system.
struct Outcome {
  std::string_view Status{};
  FileError Error = FileError::None;
  bool Busy = false;  ///< the destination folder is there, but its lock could not be had in time
};

Outcome Failure(FileError error) { return {{}, error}; }

struct Transfer {
  const FileAreaTarget& Source;
  const FileAreaTarget& Destination;
  bool IsCopy = false;
  bool Overwrite = true;
};

/// Copies the items and folders of a directory, without the store's own files, which the copy makes anew.
FileStatus CopyDirectoryTree(std::string_view from, std::string_view to, bool recursive) {
  if (const FileStatus made = CreateDirectory(to); !made) return made;
  AdvertisePathFolderListChange(to);
  if (!recursive) return {};
  const auto entries = ListDirectory(from);
  if (!entries) return entries;
  for (const FileInfo& entry : *entries) {
    if (entry.Name.starts_with('_') || entry.Name.starts_with('.')) continue;
    const std::string source = JoinPath(from, entry.Name);
    const std::string target = JoinPath(to, entry.Name);
    const FileStatus copied = entry.IsDirectory ? CopyDirectoryTree(source, target, true) : CopyFile(source, target);
    if (!copied) return copied;
  }
  SetDirtyPathNotification(to);
  return {};
}

/// Whether `path` is `directory` or lies below it.
bool IsWithin(std::string_view path, std::string_view directory) {
  return StartsWithNoCase(Concat(path, "/"), Concat(directory, "/"));
}

/// Removes what the destination names before a transfer replaces it: a folder, or a file of the folder it lies in.
/// Whether there was anything, or nothing when it could not be removed.
std::optional<bool> ClearDestination(const FileAreaTarget& destination) {
  const auto folder = destination.Folder();
  const auto directory = folder ? destination.Directory(*folder) : std::nullopt;
  if (directory && FolderExists(*directory)) {
    if (!TQ_RemoveDirectory(*directory)) return std::nullopt;
    return true;
  }
  const auto parent = destination.ParentFolder();
  if (!parent) return false;
  const std::string id =
      GetItemIDFromRequest(destination.Postoffice, destination.Mailbox, *parent, destination.Path.Name);
  if (id.empty()) return false;
  if (DeleteStoreItem(destination.Postoffice, destination.Mailbox, *parent, id, StoreKind::FileArea) ==
      DeleteResult::Failed) {
    return std::nullopt;
  }
  return true;
}

Outcome TransferFolder(const Transfer& transfer, std::string_view from, std::string_view to, bool recursive) {
  // Neither into itself, nor over a folder that holds it.
  if (IsWithin(to, from) || IsWithin(from, to)) return {kHttpForbidden};
  const bool exists = GetServerResourceTypeByClientURL(transfer.Destination.Postoffice, transfer.Destination.Mailbox,
                                                       transfer.Destination.Path) != ServerResourceType::None;
  if (exists && !transfer.Overwrite) return {kHttpPreconditionFailed};
  OwnFolderChanges source_parent(GetParentFromPath(from), StoreKind::FileArea);
  OwnFolderChanges destination_parent(GetParentFromPath(to), StoreKind::FileArea);
  const auto cleared = ClearDestination(transfer.Destination);
  if (!cleared) return Failure(FileError::AccessDenied);
  const bool replaces = *cleared;
  if (transfer.IsCopy) {
    if (const FileStatus copied = CopyDirectoryTree(from, to, recursive); !copied) return Failure(copied.Error());
  } else if (!TQ_MoveDirectory(from, to)) {
    return Failure(FileError::AccessDenied);
  }
  source_parent.Finish();
  destination_parent.Finish();
  return {replaces ? kHttpNoContent : kHttpCreated};
}

struct StoredItem {
  std::string Folder;
  std::string Directory;
  std::string Id;  ///< empty when there is none
};

std::optional<StoredItem> FindItem(const FileAreaTarget& target) {
  const auto folder = target.ParentFolder();
  const auto directory = folder ? target.Directory(*folder) : std::nullopt;
  if (!directory || target.Path.Name.empty()) return std::nullopt;
  return StoredItem{*folder, *directory,
                    GetItemIDFromRequest(target.Postoffice, target.Mailbox, *folder, target.Path.Name)};
}

Outcome TransferFile(const Transfer& transfer, const StoredItem& source) {
  const auto destination = FindItem(transfer.Destination);
  if (!destination || !FolderExists(destination->Directory)) return {kHttpConflict};
  // A folder of the destination's name goes first, as a file of that name is replaced further on.
  bool replaces_folder = false;
  if (GetServerResourceTypeByClientURL(transfer.Destination.Postoffice, transfer.Destination.Mailbox,
                                       transfer.Destination.Path) == ServerResourceType::Folder) {
    const auto folder = transfer.Destination.Folder();
    const auto directory = folder ? transfer.Destination.Directory(*folder) : std::nullopt;
    if (!directory || IsWithin(source.Directory, *directory)) return {kHttpForbidden};
    if (!transfer.Overwrite) return {kHttpPreconditionFailed};
    if (!ClearDestination(transfer.Destination)) return Failure(FileError::AccessDenied);
    replaces_folder = true;
  }
  const auto open = OpenFileFolder(transfer.Destination.Postoffice, transfer.Destination.Mailbox, destination->Folder);
  if (!open) return {.Busy = true};  // it was found above
  const StoreIndexLock lock(*open);
  if (!lock.IsLocked()) return {.Busy = true};
  const std::string replaced =
      SelectItemByClientFileName(*open, transfer.Destination.Path.Name) ? open->CurrentItem().Id() : std::string();
  if (!replaced.empty() && !transfer.Overwrite) return {kHttpPreconditionFailed};

  const std::string from = JoinPath(source.Directory, source.Id);
  auto text = ReadFile(from);
  if (!text) return Failure(text.Error());
  const bool renames = transfer.Source.Path.Name != transfer.Destination.Path.Name;
  if (renames) *text = SetHeaderInMessageBuffer(*text, "Subject", StringToQP_UTF(transfer.Destination.Path.Name));

  // A replaced file keeps its id; a moved one keeps its own where the destination does not hold it yet.
  const bool same_folder = RelativeFolderMatches(source.Folder, destination->Folder);
  std::string id = replaced;
  if (id.empty()) {
    const bool keeps_id = !transfer.IsCopy && (same_folder || !FileExists(JoinPath(destination->Directory, source.Id)));
    id = keeps_id ? source.Id : GetMessageID();
  }
  const std::string to = JoinPath(destination->Directory, id);
  OwnFolderChanges destination_changes(open->Location().FolderPath, StoreKind::FileArea);
  const FileStatus written = ReplaceFile(to, *text, {.Modified = NextPackedFileChangeStamp(to)});
  if (!written) return Failure(written.Error());
  const bool has_row = !replaced.empty() || (same_folder && id == source.Id);
  // Indexed here, so that neither folder need be rescanned; where that fails, the next open rescans.
  const bool indexed =
      IndexFileItem(transfer.Destination.Postoffice, transfer.Destination.Mailbox, destination->Folder, id, has_row);
  if (!transfer.IsCopy && !(same_folder && id == source.Id)) {
    OwnFolderChanges source_changes(source.Directory, StoreKind::FileArea);
    if (DeleteStoreItem(transfer.Source.Postoffice, transfer.Source.Mailbox, source.Folder, source.Id,
                        StoreKind::FileArea) == DeleteResult::Failed) {
      return Failure(FileError::AccessDenied);
    }
    if (!same_folder) source_changes.Finish();
  }
  if (indexed) destination_changes.Finish();
  return {replaced.empty() && !replaces_folder ? kHttpCreated : kHttpNoContent};
}

Outcome TransferTarget(MESSAGECOMMANDPACK& command) {
  const auto source = GetFileAreaTarget(command, command.RequestURI);
  if (!source) return {kHttpForbidden};
  const auto header = command.Header("Destination");
  if (!header) {
    WriteStandardOutput("No Destinaton Folder Specified in header\r\n");
    return Failure(FileError::FileNotFound);
  }
  const auto destination = GetFileAreaTarget(command, *header);
  if (!destination || !(StartsWithNoCase(*header, "http://") || StartsWithNoCase(*header, "https://"))) {
    return Failure(FileError::PathNotFound);
  }
  if (destination->Path.Name.empty()) return {kHttpForbidden};
  const Transfer transfer{*source, *destination, command.HasMethod("COPY"),
                          !StartsWithNoCase(command.Header("Overwrite").value_or("T"), "F")};

  if (const auto folder = source->Folder()) {
    const auto from = source->Directory(*folder);
    if (from && FolderExists(*from)) {
      if (source->Path.Name.empty()) return {kHttpForbidden};
      const auto to_folder = destination->Folder();
      const auto to = to_folder ? destination->Directory(*to_folder) : std::nullopt;
      const auto parent = destination->ParentFolder();
      const auto parent_directory = parent ? destination->Directory(*parent) : std::nullopt;
      if (!to || !parent_directory || !FolderExists(*parent_directory)) return {kHttpConflict};
      // A collection is copied with all it holds unless "Depth: 0" asks for the collection alone.
      return TransferFolder(transfer, *from, *to, Trim(command.Header("Depth").value_or("infinity")) != "0");
    }
  }
  const auto item = FindItem(*source);
  if (!item || item->Id.empty()) return {kHttpNotFound};
  if (source->Path.Path == destination->Path.Path) return {kHttpForbidden};
  command.ItemData = {item->Folder, item->Id};
  return TransferFile(transfer, *item);
}

}  // namespace

HandlerReply DAV_MsgMOVE(const RequestAttributes&, MESSAGECOMMANDPACK& command) {
  DavDump dump(command, "MOVE");
  AddToActivityLogFile(command);
  const Outcome outcome = TransferTarget(command);
  if (outcome.Busy) {
    W3CLogTransaction(command);
    return dump.ResponseContent(FolderBusy(command));
  }
  const std::string status =
      outcome.Status.empty() ? Concat("HTTP/1.1 423 ", DescribeFileError(outcome.Error)) : std::string(outcome.Status);
  const HttpResponse response = DavResponse(command, status, {}, "text/html");
  W3CLogTransaction(command);
  return dump.ResponseContent(response);
}

}  // namespace ombrelin
