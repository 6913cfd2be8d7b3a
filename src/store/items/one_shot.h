// Provider operations that open a folder, change one item, save and close.
#pragma once

#include <string_view>

#include "foundation/item_ids.h"

namespace ombrelin {

enum class DeleteResult { Failed = 0, Deleted = 1, NotFound = 2 };

/// Deletes an item's file and row. NotFound too when the folder does not open as that kind (see StoreFolder_Open).
DeleteResult DeleteStoreItem(std::string_view postoffice, std::string_view mailbox, std::string_view folder,
                             std::string_view id, StoreKind kind);

/// The same for the first item whose row property `field` is exactly `value`.
DeleteResult DeleteStoreItemByField(std::string_view postoffice, std::string_view mailbox, std::string_view folder,
                                    std::string_view field, std::string_view value, StoreKind kind);

/// Deletes an item of whatever kind the folder holds; true only when it existed.
bool Lib_Direct_StoreIndex_RemoveItem(std::string_view postoffice, std::string_view mailbox, std::string_view folder,
                                      std::string_view id);

/// Indexes an item file that lies in the folder; see Direct_StoreIndex_InsertItemEx. An error is reported and gives
/// false.
bool Lib_Direct_StoreIndex_InsertItemEx(std::string_view postoffice, std::string_view mailbox, std::string_view folder,
                                        std::string_view id, std::string_view flags = {});

}  // namespace ombrelin
