// How the headers of a message become, or refresh, its row.
#pragma once

#include <string_view>

#include "platform/clock.h"
#include "store/index/index_item.h"
#include "store/index/message_summary.h"

namespace ombrelin {

/// The row's modified date as a file time: what its file's last write is set to once the row is filled from it.
FileTime RowStamp(const IndexItem& item);

/// Fills every property of a new row but its ID and UID.
void SetIndexNodeData(IndexItem& item, const MessageSummary& message);

/// Refreshes a row whose file has changed, and moves its modified date on. Its flags, addresses,
/// class, importance and categories stay, unless it was never filled from its file.
void DOMUpdateNodeData(IndexItem& item, const MessageSummary& message);

/// Reads the item's file, and fills its row when that has no UID yet, else refreshes it. `flags` is
/// a flag list, or "SIZE=" and the size to record, or "0xe9f=" and extra properties. False when the
/// file cannot be read.
[[nodiscard]] bool LoadMessageRow(IndexItem& item, std::string_view flags);

/// Whether `flags`, as LoadMessageRow takes them, is a flag list.
bool IsFlagList(std::string_view flags);

/// The size in "SIZE=123"; nothing for any other text.
std::optional<std::string_view> GetSizeOverride(std::string_view flags);

}  // namespace ombrelin
