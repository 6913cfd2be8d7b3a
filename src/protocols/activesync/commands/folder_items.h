// What the commands that work on single items find out about a folder of a device's mailbox.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundation/item_ids.h"
#include "sync/syncable_folders.h"

namespace ombrelin {

/// The kind of the folder's items. A folder named "Notes" holds notes, whatever its options say.
StoreKind GetFolderItemKind(const SyncFolder& folder);

/// The file of an item that a device names: nothing unless the id is a plain item name. The file may not exist.
std::optional<std::string> GetFolderItemPath(const SyncFolder& folder, std::string_view server_id);

}  // namespace ombrelin
