// PROPFIND in the file area: the folder or file itself, and with a depth a folder's files and subfolders.
#include "protocols/dav/framework/propfind.h"

#include <memory>
#include <optional>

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

// Its file's version is looked at once, by whichever of its entity tag and length is asked for first.
DavEntry FileEntry(std::string_view path, std::string_view folder, std::string_view name, const IndexItem& row,
                   const std::string& file) {
  const auto version = std::make_shared<std::optional<std::optional<FileInfo>>>();
  const auto look = [version, file]() -> const std::optional<FileInfo>& {
    if (!*version) {
      auto info = GetFileInfo(file);
      version->emplace(info ? std::optional<FileInfo>(*std::move(info)) : std::nullopt);
    }
    return **version;
  };
  return {.Class = ObjectClass::File,
          .Role = CollectionRole::Files,
          .Href = HrefOf(path),
          .Folder = std::string(folder),
          .Name = std::string(name),
          .Item = &row,
          .EntityTag =
              [id = row.Id(), look] {
                const auto& info = look();
                return info ? Concat("\"", FileAreaEntityTag(id, *info), "\"") : std::string();
              },
          .ContentLength =
              [file, look] {
                const auto& info = look();
                return info ? StoredFileLength(file, *info) : StoredFileLength(file);
              }};
}

// False when the folder, which is there, cannot be opened now.
bool ReportFiles(const FileAreaTarget& target, std::string_view folder, std::string_view directory,
                 const EntryReporter& report) {
  const auto open = OpenFileFolder(target.Postoffice, target.Mailbox, folder);
  if (!open) return !FolderExists(directory);
  for (bool found = open->FindFirstItem(); found; found = open->FindNextItem()) {
    const IndexItem& row = open->CurrentItem();
    const std::string name = RemoveQPMarkup(row.GetPropertyAsString("SUBJECT"));
    if (name.empty()) continue;
    report(FileEntry(Concat(target.Path.Path, "/", name), folder, name, row, JoinPath(directory, row.Id())));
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
  report(FileEntry(target.Path.Path, *folder, target.Path.Name, row, JoinPath(*directory, row.Id())));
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
