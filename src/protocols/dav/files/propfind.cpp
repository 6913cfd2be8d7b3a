// PROPFIND in the file area: the folder or file itself, and with a depth a folder's files and subfolders.
#include "protocols/dav/framework/propfind.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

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

/// The versions of the entries of one directory, from one listing of it made when the first entry asks for one: each
/// file then costs one look at the directory's own entry, not a walk of its whole path.
class DirectoryVersions {
 public:
  explicit DirectoryVersions(std::string_view directory) : directory_(directory) {}

  const std::string& Directory() const { return directory_; }

  /// The version of the file of that exact name, as the listing found it; null when it found none.
  const FileInfo* Find(std::string_view name) {
    if (!listed_) {
      listed_ = true;
      // Found by name, so left in the directory's order.
      files_ = ListDirectory(directory_, "*", EntryKind::Any, ListingOrder::AsFound).value_or(std::vector<FileInfo>());
      by_name_.reserve(files_.size());
      for (const FileInfo& file : files_) by_name_.emplace(file.Name, &file);
    }
    const auto found = by_name_.find(name);
    return found == by_name_.end() ? nullptr : found->second;
  }

  /// The names of its subdirectories, sorted as ListNames sorts them, where it was listed; else a listing of them.
  std::vector<std::string> Subdirectories() const {
    if (!listed_) return ListNames(directory_, "*", EntryKind::Directories).value_or(std::vector<std::string>());
    std::vector<std::string> names;
    for (const FileInfo& entry : files_) {
      if (entry.IsDirectory) names.push_back(entry.Name);
    }
    std::ranges::sort(names, LessNoCase());
    return names;
  }

 private:
  std::string directory_;
  bool listed_ = false;
  std::vector<FileInfo> files_;
  /// Exact spellings, into `files_`.
  std::unordered_map<std::string_view, const FileInfo*> by_name_;
};

/// The file of a stored file that an entry describes. Its version is looked at once, by whichever of its entity tag and
/// length is asked for first, and only when one is. Borrows the directory and the id, and lives while its entry is
/// written.
class StoredFileVersion {
 public:
  StoredFileVersion(std::string_view directory, std::string_view id, DirectoryVersions* listing = nullptr)
      : directory_(directory), id_(id), listing_(listing) {}

  std::string EntityTag() {
    const FileInfo* version = Version();
    return version ? FileAreaEntityTag(id_, *version, "\"") : std::string();
  }

  std::optional<int64_t> Length() {
    const FileInfo* version = Version();
    return version ? StoredFileLength(directory_, id_, *version) : StoredFileLength(JoinPath(directory_, id_));
  }

 private:
  // A file that the directory's listing lacks, or spells otherwise, is looked at by its path.
  const FileInfo* Version() {
    if (!looked_) {
      looked_ = true;
      if (listing_) version_ = listing_->Find(id_);
      if (!version_) {
        if (auto info = GetFileInfo(JoinPath(directory_, id_))) version_ = &own_.emplace(*std::move(info));
      }
    }
    return version_;
  }

  std::string_view directory_;
  std::string_view id_;
  DirectoryVersions* listing_;
  bool looked_ = false;
  const FileInfo* version_ = nullptr;
  std::optional<FileInfo> own_;
};

// The entry borrows `file`, which outlives it.
DavEntry FileEntry(std::string href, std::string_view folder, std::string name, const IndexItem& row,
                   StoredFileVersion& file) {
  return {.Class = ObjectClass::File,
          .Role = CollectionRole::Files,
          .Href = std::move(href),
          .Folder = std::string(folder),
          .Name = std::move(name),
          .Item = &row,
          .EntityTag = [&file] { return file.EntityTag(); },
          .ContentLength = [&file] { return file.Length(); }};
}

// False when the folder, which is there, cannot be opened now.
bool ReportFiles(const FileAreaTarget& target, std::string_view folder, DirectoryVersions& listing,
                 const EntryReporter& report) {
  const auto open = OpenFileFolder(target.Postoffice, target.Mailbox, folder);
  if (!open) return !FolderExists(listing.Directory());
  const std::string folder_href = HrefOf(Concat(target.Path.Path, "/"));
  // Each row read where the snapshot keeps it, which does not change while the folder is listed.
  open->Index().SortedIndex.ForEachItem([&](const IndexItem& row) {
    std::string name = RemoveQPMarkup(row.PropertyText("SUBJECT"));
    if (name.empty()) return;
    StoredFileVersion file(listing.Directory(), row.PropertyText("ID"), &listing);
    std::string href = HrefBelow(folder_href, name);
    report(FileEntry(std::move(href), folder, std::move(name), row, file));
  });
  return true;
}

void ReportSubfolders(const FileAreaTarget& target, std::string_view folder, const DirectoryVersions& versions,
                      const EntryReporter& report) {
  for (const std::string& stored : versions.Subdirectories()) {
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
  StoredFileVersion file(*directory, id);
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
  // The files' versions and the subfolders from one listing of the directory, where the files asked for it.
  DirectoryVersions listing(*directory);
  if (!ReportFiles(target, *folder, listing, report)) return false;
  ReportSubfolders(target, *folder, listing, report);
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
