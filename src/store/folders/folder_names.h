// Folder names as clients give them: relative paths with either separator, which may lead.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundation/item_ids.h"

namespace ombrelin {

/// The first segments that lead out of a mailbox's mail folders.
inline constexpr std::string_view kPublicFolderName = "Public";
inline constexpr std::string_view kFileRootFolderName = "$FILEROOT";
inline constexpr std::string_view kSharedContactsFolderName = "$VCFROOT";

/// The server-wide setting "Public Folders Enabled"; on when missing.
bool PublicFoldersEnabled();

/// What follows `root` in `folder`, when `root` (in any case) is its first segment. One '/', '\'
/// or '$' may stand before it. The rest is empty or begins with a separator.
std::optional<std::string_view> FolderPathBelow(std::string_view folder, std::string_view root);

/// Whether `folder` is "Public" or lies below it.
bool RelativeFolderIsPublicFolder(std::string_view folder);

/// Whether `folder` is "$FILEROOT" or lies below it.
bool RelativeFolderIsFileRootFolder(std::string_view folder);

/// Whether two names are one folder: case, leading separators and the kind of separator aside.
bool RelativeFolderMatches(std::string_view a, std::string_view b);

/// Whether `test_folder` occurs anywhere in `current_folder`, in any case.
bool FolderEquals(std::string_view current_folder, std::string_view test_folder);

/// A folder's kind by its well-known name, a folder of the file area FileArea, else by its option "container-class"
/// (when postoffice and mailbox are given), else Mail.
StoreKind GetFolderTypeFromRelativePath(std::string_view postoffice, std::string_view mailbox, std::string_view folder);

/// How far CleanseServerRelativeFolderPath goes.
enum class FolderCleansing {
  DoubledSlashes,  ///< "//" becomes "/"
  ToBackslashes,   ///< failing that "\\" becomes "\", and failing that "/" becomes "\"
};

/// `path` after the first cleansing step that changes it.
std::string CleanseServerRelativeFolderPath(std::string_view path, FolderCleansing cleansing);

/// The text after the last separator; empty when there is none.
std::string_view GetFolderNameFromPath(std::string_view path);

/// The text before the last separator; the whole text when there is none.
std::string_view GetParentFolderPath(std::string_view path);

}  // namespace ombrelin
