// From a client's folder name to its directory, and from an item's id to its file.
//
// The mappings differ in small ways that the server's other services rely on. Each gives nothing
// when a name is refused (see store_path.h); a needed mailbox that is empty is refused too.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ombrelin {

/// Whether a mapping makes the directories it finds missing.
enum class CreateMissing { No, Yes };

/// The directory of a public, file-area or mail folder; the mailbox's root for an empty name.
/// Nothing is created.
std::optional<std::string> GetFolderRootPath(std::string_view postoffice, std::string_view mailbox,
                                             std::string_view folder = {});

/// The directory of any folder; the Inbox for an empty name. This mapping alone also asks the
/// postoffice's option "Public Folders". A public folder that is missing and not to be created
/// gives nothing. Mail folders are never created.
std::optional<std::string> StoreIndex_SetPhyscialFolderPath(std::string_view postoffice, std::string_view mailbox,
                                                            std::string_view folder, CreateMissing create);

/// The directory that an index handle works on; the Inbox for an empty name. Any number of
/// separators may lead. Directories outside MAILROOT are created when missing.
std::optional<std::string> GetIndexFolderPath(std::string_view postoffice, std::string_view mailbox,
                                              std::string_view folder);

/// The directory that holds the file of an index row; the Inbox for an empty name. Public and
/// shared-contact directories, and the root of the file area, are created when missing.
std::optional<std::string> GetItemFolderPath(std::string_view postoffice, std::string_view mailbox,
                                             std::string_view folder);

/// The directory whose subfolders an enumeration lists; the mailbox's root for an empty name.
std::optional<std::string> GetEnumerationFolderPath(std::string_view postoffice, std::string_view mailbox,
                                                    std::string_view folder);

/// The directory of a public or mail folder. "$FILEROOT" and "$VCFROOT" mean nothing special.
std::optional<std::string> GetMailFolderPath(std::string_view postoffice, std::string_view mailbox,
                                             std::string_view folder);

/// The directory of any folder; the mailbox's root for an empty name. The root of the mailbox's
/// file area is created when the folder lies in it.
std::optional<std::string> GetPhysicalStorePath(std::string_view postoffice, std::string_view mailbox,
                                                std::string_view folder);

/// The file of an item in the directory that GetPhysicalStorePath gives. The shared contacts
/// directory is created when the item belongs there.
std::optional<std::string> GetPhysicalMessageFileName_Ex2(std::string_view postoffice, std::string_view mailbox,
                                                          std::string_view folder, std::string_view message_id);

}  // namespace ombrelin
