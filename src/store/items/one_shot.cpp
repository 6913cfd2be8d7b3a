/*
 * Runs single operations on a folder for callers that hold none open. Each deletion opens the
 * folder, selects the item and deletes it; the folder object ends with the call, and its
 * destructor saves what is left to save.
 */
#include "store/items/one_shot.h"

#include "foundation/errors.h"
#include "store/index/direct_operations.h"
#include "store/items/store_provider.h"

namespace ombrelin {
namespace {

// Needs a current item, so callers select one first.
DeleteResult DeleteCurrentItem(StoreFolder& folder) {
  return folder.DeleteItem(folder.CurrentItem().Id()) ? DeleteResult::Deleted : DeleteResult::Failed;
}

}  // namespace

DeleteResult DeleteStoreItem(std::string_view postoffice, std::string_view mailbox, std::string_view folder,
                             std::string_view id, StoreKind kind) {
  const auto open = StoreFolder_Open(postoffice, mailbox, folder, kind);
  // A folder that does not open and an item that is not there both give NotFound; Failed is left
  // for an item that was found but not deleted.
  return open && open->SelectItem(id) ? DeleteCurrentItem(*open) : DeleteResult::NotFound;
}

DeleteResult DeleteStoreItemByField(std::string_view postoffice, std::string_view mailbox, std::string_view folder,
                                    std::string_view field, std::string_view value, StoreKind kind) {
  const auto open = StoreFolder_Open(postoffice, mailbox, folder, kind);
  return open && open->SelectItemByField(field, value) ? DeleteCurrentItem(*open) : DeleteResult::NotFound;
}

bool Lib_Direct_StoreIndex_RemoveItem(std::string_view postoffice, std::string_view mailbox, std::string_view folder,
                                      std::string_view id) {
  // StoreFolder_Open takes Mail to mean the folder's own kind, so contacts or tasks can be removed
  // this way too.
  return DeleteStoreItem(postoffice, mailbox, folder, id, StoreKind::Mail) == DeleteResult::Deleted;
}

bool Lib_Direct_StoreIndex_InsertItemEx(std::string_view postoffice, std::string_view mailbox, std::string_view folder,
                                        std::string_view id, std::string_view flags) {
  return Guarded(false, [&] { return Direct_StoreIndex_InsertItemEx(postoffice, mailbox, folder, id, flags); });
}

}  // namespace ombrelin
