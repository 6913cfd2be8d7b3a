// PROPFIND in the file area: the folder or file itself, and with a depth a folder's files and subfolders.
#include "protocols/dav/framework/propfind.h"

#include <optional>
#include <utility>

#include "foundation/encoded_words.h"
#include "foundation/files.h"
#include "foundation/folder_name_coding.h"
#include "foundation/strings.h"
#include "http/logs/activity_log.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "protocols/dav/files/file_area_methods.h"
#include "protocols/dav/files/file_area_target.h"
#include "protocols/dav/files/file_items.h"
#include "protocols/dav/framework/send_file.h"
#include "store/index/index_item.h"
#include "store/items/store_provider.h"

namespace ombrelin {
namespace {

DavEntry FolderEntry(std::string_view path, std::string_view folder, std::string_view name) {
  return {.Class = ObjectClass::Collection,
          .Role = CollectionRole::Files,
          .Href = HrefOf(Concat(path, "/")),
          .Folder = std::string(folder),
          .Name = std::string(name)};
}

/// The file of a stored file that an entry describes. Its version is looked at once, by whichever of its entity tag and
/// length is asked for first, and only when one is. Lives while its entry is written.
class StoredFileVersion {
 public:
  StoredFileVersion(std::string path, std::string_view id) : path_(std::move(path)), id_(id) {}

  std::string EntityTag() {
    const auto& version = Version();
    return version ? Concat("\"", FileAreaEntityTag(id_, *version), "\"") : std::string();
  }

  std::optional<int64_t> Length() {
    const auto& version = Version();
    return version ? StoredFileLength(path_, *version) : StoredFileLength(path_);
  }

 private:
  const std::optional<FileInfo>& Version() {
    if (!looked_) {
      looked_ = true;
      if (auto info = GetFileInfo(path_)) version_ = *std::move(info);
    }
    return version_;
  }

  std::string path_;
  std::string_view id_;
  bool looked_ = false;
  std::optional<FileInfo> version_;
};

// The entry borrows `file`, which outlives it.
DavEntry FileEntry(std::string href, std::string_view folder, std::string_view name, const IndexItem& row,
                   StoredFileVersion& file) {
  return {.Class = ObjectClass::File,
          .Role = CollectionRole::Files,
          .Href = std::move(href),
          .Folder = std::string(folder),
          .Name = std::string(name),
          .Item = &row,
          .EntityTag = [&file] { return file.EntityTag(); },
          .ContentLength = [&file] { return file.Length(); }};
}

// False when the folder, which is there, cannot be opened now.
bool ReportFiles(const FileAreaTarget& target, std::string_view folder, std::string_view directory,
                 const EntryReporter& report) {
  const auto open = OpenFileFolder(target.Postoffice, target.Mailbox, folder);
  if (!open) return !FolderExists(directory);
  // The folder's href once, and each file's name escaped below it, as HrefOf escapes a whole path a segment at a time.
  std::string below = HrefOf(Concat(target.Path.Path, "/"));
  below.pop_back();
  for (bool found = open->FindFirstItem(); found; found = open->FindNextItem()) {
    const IndexItem& row = open->CurrentItem();
    const std::string name = RemoveQPMarkup(row.GetPropertyAsString("SUBJECT"));
    if (name.empty()) continue;
    const std::string id = row.Id();
    StoredFileVersion file(JoinPath(directory, id), id);
    report(FileEntry(Concat(below, HrefOf(name)), folder, name, row, file));
  }
  open->FindClose();
  return true;
}

void ReportSubfolders(const FileAreaTarget& target, std::string_view folder, std::string_view directory,
                      const EntryReporter& report) {
  for (const std::string& stored : ListNames(directory, "*", EntryKind::Directories).value_or({})) {
    if (!IsClientFolderName(stored)) continue;
    const std::string name = Encode7BitToBitToUTF8(stored);
    report(FolderEntry(Concat(target.Path.Path, "/", name), Concat(folder, "/", stored), name));
  }
}

void ReportFile(const FileAreaTarget& target, const EntryReporter& report) {
  const auto folder = target.ParentFolder();
  const auto directory = folder ? target.Directory(*folder) : std::nullopt;
  if (!directory) return;
  const auto open = OpenFileFolder(target.Postoffice, target.Mailbox, *folder);
  if (!open || !SelectItemByClientFileName(*open, target.Path.Name)) return;
  const IndexItem& row = open->CurrentItem();
  const std::string id = row.Id();
  StoredFileVersion file(JoinPath(*directory, id), id);
  report(FileEntry(HrefOf(target.Path.Path), *folder, target.Path.Name, row, file));
}

bool WalkTarget(const FileAreaTarget& target, int depth, const EntryReporter& report) {
  const auto folder = target.Folder();
  const auto directory = folder ? target.Directory(*folder) : std::nullopt;
  if (!directory || !FolderExists(*directory)) {
    ReportFile(target, report);
    return true;
  }
  report(FolderEntry(target.Path.Path, *folder, {}));
  if (depth == 0) return true;
  if (!ReportFiles(target, *folder, *directory, report)) return false;
  ReportSubfolders(target, *folder, *directory, report);
  return true;
}

}  // namespace

HandlerReply DAV_MsgPROPFIND(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command) {
  const auto target = GetFileAreaTarget(command, command.RequestURI);
  const auto type = target ? GetServerResourceTypeByClientURL(target->Postoffice, target->Mailbox, target->Path)
                           : ServerResourceType::None;
  if (type == ServerResourceType::None) {
    AddToActivityLogFile(command);
    return NotFoundResponse(command);
  }
  if (auto refused = RefusePropfind(command, type == ServerResourceType::Folder)) {
    AddToActivityLogFile(command);
    return *std::move(refused);
  }
  return AnswerPropfind(attributes, command,
                        [&](const EntryReporter& report) { return WalkTarget(*target, attributes.Depth, report); });
}

}  // namespace ombrelin
