#include "store/folders/folder_paths.h"

#include "foundation/files.h"
#include "foundation/strings.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "providers/options.h"
#include "store/folders/folder_directories.h"
#include "store/folders/folder_names.h"
#include "store/folders/store_path.h"

namespace ombrelin {
namespace {

// Where a client's folder name leads.
struct Location {
  StoreArea Area = StoreArea::Mail;
  std::string_view Folder;  // within the area
};

// How much of the way to a folder is made when missing.
enum class Making { Nothing, AreaRoot, Folder };

Location MailLocationOrInbox(std::string_view folder) { return {StoreArea::Mail, folder.empty() ? "INBOX" : folder}; }

std::optional<Location> PublicLocation(std::string_view folder) {
  const std::optional<std::string_view> rest = FolderPathBelow(folder, kPublicFolderName);
  if (!rest || !PublicFoldersEnabled()) return std::nullopt;
  return Location{StoreArea::Public, *rest};
}

// A name that merely begins like the area's leads to the area's root.
std::optional<Location> PrefixedLocation(std::string_view folder, std::string_view prefix, StoreArea area) {
  if (!StartsWithNoCase(folder, prefix)) return std::nullopt;
  return Location{area, FolderPathBelow(folder, prefix).value_or("")};
}

std::optional<Location> FilesLocation(std::string_view folder) {
  return PrefixedLocation(folder, kFileRootFolderName, StoreArea::Files);
}

std::optional<Location> SharedContactsLocation(std::string_view folder) {
  return PrefixedLocation(folder, kSharedContactsFolderName, StoreArea::SharedContacts);
}

std::optional<Location> LocationOutsideMail(std::string_view folder) {
  if (const auto contacts = SharedContactsLocation(folder)) return contacts;
  if (const auto files = FilesLocation(folder)) return files;
  return PublicLocation(folder);
}

// The postoffice's own directory is never made: a mistyped name must leave no trace.
void MakeAreaRoot(StoreArea area, std::string_view root) {
  if (FolderExists(root)) return;
  if (area == StoreArea::Files) CreateDirectory(GetParentFromPath(root));
  CreateDirectory(root);
}

std::optional<std::string> Resolve(std::string_view postoffice, std::string_view mailbox, const Location& location,
                                   Making making = Making::Nothing) {
  const std::optional<std::string> root = BuildStorePath(location.Area, postoffice, mailbox);
  if (!root) return std::nullopt;
  std::optional<std::string> path = AppendFolderPath(*root, location.Folder);
  if (!path || making == Making::Nothing || FolderExists(*path)) return path;

  MakeAreaRoot(location.Area, *root);
  if (making == Making::Folder && *path != *root) TQ_CreateDirectory_Ex(*path);
  return path;
}

bool PostofficeHasPublicFolders(std::string_view postoffice) {
  return GetOption(OptionScope::Postoffice, postoffice, "Public Folders") == "1";
}

std::optional<std::string> ResolveItemDirectory(std::string_view postoffice, std::string_view mailbox,
                                                std::string_view folder, Making for_shared_contacts) {
  if (const auto files = FilesLocation(folder)) return Resolve(postoffice, mailbox, *files, Making::AreaRoot);
  if (SharedContactsLocation(folder)) {
    return Resolve(postoffice, mailbox, {StoreArea::SharedContacts}, for_shared_contacts);
  }
  return GetMailFolderPath(postoffice, mailbox, folder);
}

}  // namespace

std::optional<std::string> GetFolderRootPath(std::string_view postoffice, std::string_view mailbox,
                                             std::string_view folder) {
  if (const auto rest = FolderPathBelow(folder, kFileRootFolderName)) {
    return BuildStorePath(StoreArea::Files, postoffice, mailbox, *rest);
  }
  return GetMailFolderPath(postoffice, mailbox, folder);
}

std::optional<std::string> StoreIndex_SetPhyscialFolderPath(std::string_view postoffice, std::string_view mailbox,
                                                            std::string_view folder, CreateMissing create) {
  const Making making = create == CreateMissing::Yes ? Making::Folder : Making::Nothing;
  if (const auto shared = PublicLocation(folder); shared && PostofficeHasPublicFolders(postoffice)) {
    std::optional<std::string> path = Resolve(postoffice, mailbox, *shared, making);
    if (path && create == CreateMissing::No && !FolderExists(*path)) return std::nullopt;
    return path;
  }
  if (SharedContactsLocation(folder)) return Resolve(postoffice, mailbox, {StoreArea::SharedContacts}, making);
  if (const auto files = FilesLocation(folder)) {
    return Resolve(postoffice, mailbox, *files, files->Folder.empty() ? making : Making::AreaRoot);
  }
  return Resolve(postoffice, mailbox, MailLocationOrInbox(folder));
}

std::optional<std::string> GetIndexFolderPath(std::string_view postoffice, std::string_view mailbox,
                                              std::string_view folder) {
  if (const auto outside = LocationOutsideMail(TrimLeft(folder, kPathSeparators))) {
    return Resolve(postoffice, mailbox, *outside, Making::Folder);
  }
  return Resolve(postoffice, mailbox, MailLocationOrInbox(folder));
}

std::optional<std::string> GetItemFolderPath(std::string_view postoffice, std::string_view mailbox,
                                             std::string_view folder) {
  if (const auto outside = LocationOutsideMail(folder)) {
    return Resolve(postoffice, mailbox, *outside,
                   outside->Area == StoreArea::Files ? Making::AreaRoot : Making::Folder);
  }
  return Resolve(postoffice, mailbox, MailLocationOrInbox(folder));
}

std::optional<std::string> GetEnumerationFolderPath(std::string_view postoffice, std::string_view mailbox,
                                                    std::string_view folder) {
  return Resolve(postoffice, mailbox, LocationOutsideMail(folder).value_or(Location{StoreArea::Mail, folder}));
}

std::optional<std::string> GetMailFolderPath(std::string_view postoffice, std::string_view mailbox,
                                             std::string_view folder) {
  return Resolve(postoffice, mailbox, PublicLocation(folder).value_or(Location{StoreArea::Mail, folder}));
}

std::optional<std::string> GetPhysicalStorePath(std::string_view postoffice, std::string_view mailbox,
                                                std::string_view folder) {
  return ResolveItemDirectory(postoffice, mailbox, folder, Making::Nothing);
}

std::optional<std::string> GetPhysicalMessageFileName_Ex2(std::string_view postoffice, std::string_view mailbox,
                                                          std::string_view folder, std::string_view message_id) {
  const std::optional<std::string> directory = ResolveItemDirectory(postoffice, mailbox, folder, Making::AreaRoot);
  return directory ? AppendStoreName(*directory, message_id) : std::nullopt;
}

}  // namespace ombrelin
