// A contact's vCard 2.1 file, read into its row and written from it. The caller holds the folder's lock file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "store/index/index_item.h"

namespace ombrelin {

/// Fills the row anew from its file, which is rewritten when it is not yet plain vCard 2.1. False, with the row
/// unchanged, when the file cannot be read or is no vCard.
[[nodiscard]] bool Contact_LoadVCFIntoItem(IndexItem& item);

/// Writes the row with its note and photo, which are the staged ones or else the old file's. False when the old file
/// stands.
[[nodiscard]] bool Contact_SaveToFile(IndexItem& item);

/// What only the file holds, by store name: "NOTE" as plain text, "PHOTO" as base64 on one line, or the whole
/// "VCARD". Nothing when it is absent or empty.
std::optional<std::string> Contact_GetVCFProperty(const IndexItem& item, std::string_view store_name);

/// Replaces the "NOTE" (plain text) or "PHOTO" (base64) at the next save; an empty value removes it. False for any
/// other name.
bool Contact_SetVCFProperty(IndexItem& item, std::string_view store_name, std::string_view value);

}  // namespace ombrelin
