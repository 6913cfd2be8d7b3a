#include "store/folders/folder_names.h"

#include <algorithm>
#include <span>
#include <utility>

#include "foundation/settings.h"
#include "foundation/strings.h"
#include "platform/paths.h"
#include "store/folders/folder_options.h"

namespace ombrelin {
namespace {

constexpr std::pair<std::string_view, StoreKind> kKindsByName[] = {
    {"Calendar", StoreKind::Calendar},          {"Tasks", StoreKind::Tasks},
    {"Contacts", StoreKind::Contacts},          {kSharedContactsFolderName, StoreKind::Contacts},
    {kFileRootFolderName, StoreKind::FileArea},
};

constexpr std::pair<std::string_view, StoreKind> kKindsByContainerClass[] = {
    {"IPF.Contact", StoreKind::Contacts},
    {"IPF.Appointment", StoreKind::Calendar},
    {"IPF.Task", StoreKind::Tasks},
};

constexpr Replacement kCleansingSteps[] = {{"//", "/"}, {"\\\\", "\\"}, {"/", "\\"}};

}  // namespace

bool PublicFoldersEnabled() { return GetRegistryWord(kServerKey, "Public Folders Enabled").value_or(1) != 0; }

std::optional<std::string_view> FolderPathBelow(std::string_view folder, std::string_view root) {
  if (!StartsWithNoCase(folder, root)) {
    if (folder.empty() || !(IsPathSeparator(folder.front()) || folder.front() == '$')) return std::nullopt;
    folder.remove_prefix(1);
    if (!StartsWithNoCase(folder, root)) return std::nullopt;
  }
  const std::string_view rest = folder.substr(root.size());
  if (!rest.empty() && !IsPathSeparator(rest.front())) return std::nullopt;
  return rest;
}

bool RelativeFolderIsPublicFolder(std::string_view folder) {
  return FolderPathBelow(folder, kPublicFolderName).has_value();
}

bool RelativeFolderIsFileRootFolder(std::string_view folder) {
  return FolderPathBelow(folder, kFileRootFolderName).has_value();
}

bool RelativeFolderMatches(std::string_view a, std::string_view b) {
  return std::ranges::equal(TrimLeft(a, kPathSeparators), TrimLeft(b, kPathSeparators), [](char x, char y) {
    return ToUpper(x) == ToUpper(y) || (IsPathSeparator(x) && IsPathSeparator(y));
  });
}

bool FolderEquals(std::string_view current_folder, std::string_view test_folder) {
  return ContainsNoCase(current_folder, test_folder);
}

StoreKind GetFolderTypeFromRelativePath(std::string_view postoffice, std::string_view mailbox,
                                        std::string_view folder) {
  for (const auto& [name, kind] : kKindsByName) {
    if (RelativeFolderMatches(folder, name)) return kind;
  }
  // The options of a folder lie beside its mail folders, where the file area has none: a folder of the file area
  // is one of its kind, and the look for a file that cannot be there would list the mailbox's directory.
  if (RelativeFolderIsFileRootFolder(folder)) return StoreKind::FileArea;
  const std::string container_class = GetFolderOption(postoffice, mailbox, folder, "container-class").value_or("");
  for (const auto& [name, kind] : kKindsByContainerClass) {
    if (EqualsNoCase(container_class, name)) return kind;
  }
  return StoreKind::Mail;
}

std::string CleanseServerRelativeFolderPath(std::string_view path, FolderCleansing cleansing) {
  const size_t step_count = cleansing == FolderCleansing::ToBackslashes ? std::size(kCleansingSteps) : 1;
  for (const auto& [find, replacement] : std::span(kCleansingSteps).first(step_count)) {
    if (Contains(path, find)) return StringReplaceAll(path, find, replacement);
  }
  return std::string(path);
}

std::string_view GetFolderNameFromPath(std::string_view path) {
  const size_t separator = path.find_last_of(kPathSeparators);
  return separator == npos ? std::string_view() : path.substr(separator + 1);
}

std::string_view GetParentFolderPath(std::string_view path) {
  return path.substr(0, path.find_last_of(kPathSeparators));
}

}  // namespace ombrelin
