// Finding the items and folders of the file area by the names that clients give them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ombrelin {

class StoreFolder;
struct ClientFilePath;

/// Opens a folder of the file area ("$FILEROOT/Letters") that exists. Null for one that does not, which opening would
/// create.
std::unique_ptr<StoreFolder> OpenFileFolder(std::string_view postoffice, std::string_view mailbox,
                                            std::string_view folder);

/// Selects the item whose subject is the name as it stands, else its encoded word, else the name wrapped as one.
bool SelectItemByClientFileName(StoreFolder& folder, std::string_view name);

/// Whether the lookup falls back on the client's name when no item has it.
enum class DefaultToName { No, Yes };

/// The id of the item that has the name in a folder of the file area ("$FILEROOT/Letters"); empty, or the name when
/// asked, when there is none or the folder does not open.
std::string GetItemIDFromRequest(std::string_view postoffice, std::string_view mailbox, std::string_view folder,
                                 std::string_view client_name, DefaultToName fallback = DefaultToName::No);

/// Gives a file that was just written into a folder of the file area its row, or the row it has its file's new
/// headers, so that no rescan is needed to find it. False when the index could not be changed: the folder is then
/// rescanned.
bool IndexFileItem(std::string_view postoffice, std::string_view mailbox, std::string_view folder, std::string_view id,
                   bool has_row);

/// What a client path names.
enum class ServerResourceType { None = 0, Folder = 1, File = 2 };

/// An existing directory of the file area, an existing file item, or neither.
ServerResourceType GetServerResourceTypeByClientURL(std::string_view postoffice, std::string_view mailbox,
                                                    const ClientFilePath& path);

/// The relative folder of a client path that names a folder: "$FILEROOT/Letters". Nothing when one of its stored names
/// is refused.
std::optional<std::string> GetClientFolder(std::string_view postoffice, std::string_view mailbox,
                                           std::string_view client_path);

/// Flags the parent directory of `path` as having a changed list of folders. False when it does not exist.
bool AdvertisePathFolderListChange(std::string_view path);

}  // namespace ombrelin
