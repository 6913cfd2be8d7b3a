// Finding, adding, re-reading and removing the rows of a loaded handle. Whatever changes a row
// marks the handle dirty; nothing here saves the index. Lists of ids are comma-separated.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "store/index/store_index.h"

namespace ombrelin {

/// The row with this id; nothing when there is none.
std::optional<IndexItem> StoreIndex_GetItemByMessageID(const STOREINDEXTYPE& index, std::string_view id);

/// What StoreIndex_CreateItem does when the id has a row.
enum class IfRowExists { Select, Fail };

/// The row with this id, appended empty when there is none; no file is made. Nothing when the
/// index is not loaded or the id is empty or refused.
std::optional<IndexItem> StoreIndex_CreateItem(STOREINDEXTYPE& index, std::string_view id,
                                               IfRowExists existing = IfRowExists::Select);

/// The row of a contact, read from its file when it has none yet. Nothing for other kinds.
std::optional<IndexItem> StoreIndex_GetItem(STOREINDEXTYPE& index, std::string_view id);

/// Appends the row of an item file. For mail, `flags` is a flag list, or "SIZE=" and the size to
/// record, or "0xe9f=" and extra properties. A row that a rescan has made meanwhile stays, and only
/// gains the flags. Nothing when the id is refused or the file cannot be read.
std::optional<IndexItem> StoreIndex_InsertItem(STOREINDEXTYPE& index, std::string_view id, std::string_view flags = {});

/// Reads an existing row again from its file; mail keeps its flags and addresses. Nothing when the
/// id has no row or the file cannot be read.
std::optional<IndexItem> StoreIndex_UpdateItem(STOREINDEXTYPE& index, std::string_view id, std::string_view flags = {});

/// Removes the rows, leaving their files, and lowers `counters` to match. The sum of their sizes
/// in bytes; nothing when the index is not loaded.
std::optional<int64_t> StoreIndex_RemoveItem(STOREINDEXTYPE& index, std::string_view ids,
                                             FOLDERSTATUSTYPE* counters = nullptr);

/// Deletes an item's file and its row. False, with the row left, when the file stays; false too
/// with no row selected, and for the file area, whose items this does not delete.
[[nodiscard]] bool StoreIndex_DeleteItem(STOREINDEXTYPE& index, IndexItem& item);

/// The same by id.
[[nodiscard]] bool StoreIndex_DeleteItem(STOREINDEXTYPE& index, std::string_view id);

/// Gives an item the handle's kind, and its names and directory where the item has none.
void SetStoreIndexItemFields(const STOREINDEXTYPE& index, IndexItem& item);

/// A size in bytes as the size files count it: in kilobytes, rounded to the nearest.
int64_t RoundToKilobytes(int64_t bytes);

}  // namespace ombrelin
