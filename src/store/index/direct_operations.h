// One-shot operations: each locks a folder, changes its index, saves and unlocks, and keeps the
// counter and size files in step. One that cannot lock and load flags the folder as changed. Lists
// are comma-separated. "$TQGROUP" among the flags means the folder's contact groups.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/file.h"

namespace ombrelin {

/// Indexes item files that lie in the folder. The n-th entry of `flags` goes to the n-th item (see
/// StoreIndex_InsertItem); `date`, when given, is their received date. Where duplicates are
/// prevented, a message whose Message-ID the folder has is deleted or renamed instead.
/// The UID of the last item; nothing when that one was not indexed or the save failed.
[[nodiscard]] std::optional<uint32_t> Direct_StoreIndex_InsertItem_UID(std::string_view postoffice,
                                                                       std::string_view mailbox,
                                                                       std::string_view folder, std::string_view ids,
                                                                       std::string_view flags, std::string_view date);

/// The same without a date.
bool Direct_StoreIndex_InsertItemEx(std::string_view postoffice, std::string_view mailbox, std::string_view folder,
                                    std::string_view ids, std::string_view flags);

/// The same without flags. `saved_index`, where given, gets the version of the index file as the operation left it
/// under the folder's lock (written, or as read where there was nothing to write), once it succeeded.
bool Direct_StoreIndex_InsertItem(std::string_view postoffice, std::string_view mailbox, std::string_view folder,
                                  std::string_view ids, std::optional<FileInfo>* saved_index = nullptr);

/// Applies a flag change (see MergeItemFlagsWithNotifyFlags), or "SIZE=" and a size, to the rows
/// that exist. True also when that changed nothing; false when the index could not be loaded or saved.
[[nodiscard]] bool Direct_StoreIndex_UpdateItem(std::string_view postoffice, std::string_view mailbox,
                                                std::string_view folder, std::string_view ids, std::string_view change);

/// Reads the rows again from their files. False when the last one has no row or cannot be read, or
/// the save failed.
bool Direct_StoreIndex_UpdateItemEx(std::string_view postoffice, std::string_view mailbox, std::string_view folder,
                                    std::string_view ids, std::string_view flags);

/// Removes the rows that exist; their files stay. False when the index could not be loaded or saved.
bool Direct_StoreIndex_RemoveItem(std::string_view postoffice, std::string_view mailbox, std::string_view folder,
                                  std::string_view ids);

}  // namespace ombrelin
