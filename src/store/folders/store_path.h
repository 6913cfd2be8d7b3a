// The one place where names become paths of the store. Every name is checked here, so a path that
// comes back lies inside the postoffice and mailbox that were named.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ombrelin {

/// The trees below a postoffice's root directory.
enum class StoreArea {
  Mail,            ///< MAILROOT, one directory for each mailbox
  Files,           ///< FILEROOT, one directory for each mailbox
  SearchIndex,     ///< INDEXROOT, one directory for each mailbox
  Public,          ///< PUBROOT, shared by the postoffice
  SharedContacts,  ///< VCFROOT, shared by the postoffice
};

/// Whether `name` can stand for a postoffice, mailbox, device or item: one segment, not empty,
/// not "." or "..", without control bytes or anything else that a file name cannot hold.
bool IsValidStoreName(std::string_view name);

/// Whether `folder` stays below where it starts: each of its segments is such a name.
/// It may be empty, and may begin or end with either separator.
bool IsValidFolderPath(std::string_view folder);

/// The root directory of a postoffice; nothing for a refused name.
std::optional<std::string> GetPostofficeRootPath(std::string_view postoffice);

/// The directory of `folder` in an area, without doubled or trailing separators; nothing when a
/// name is refused. The two shared areas ignore `mailbox`. Nothing is created.
/// A `mail_root` that is not empty stands in for the configured one.
std::optional<std::string> BuildStorePath(StoreArea area, std::string_view postoffice, std::string_view mailbox,
                                          std::string_view folder = {}, std::string_view mail_root = {});

/// `directory` followed by the segments of `folder`; nothing when the folder is refused.
std::optional<std::string> AppendFolderPath(std::string_view directory, std::string_view folder);

/// `directory` followed by one name, such as an item's id; nothing when the name is refused.
std::optional<std::string> AppendStoreName(std::string_view directory, std::string_view name);

/// Whether `path` lies below a MAILROOT, PUBROOT or FILEROOT directory.
bool IsInsideStoreArea(std::string_view path);

/// The mailbox directory that a path below MAILROOT lies in. Nothing for any other path, and for
/// the mailbox directory itself.
std::optional<std::string> GetEnclosingMailboxPath(std::string_view path);

}  // namespace ombrelin
