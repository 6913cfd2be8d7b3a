// Client items stored, replaced and deleted in the mailbox's folders. The results are the item results that the
// client changes answer with a status.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "protocols/syncml/stores/data_stores.h"
#include "sync/folder_item_list.h"
#include "sync/state_paths.h"

namespace ombrelin {

class CLIENTSESSION;
class StoreFolder;

/// Item data types, from a `Meta` `Type` in lower case. The misspelt xcal type is what clients send.
enum class SyncDataType {
  VCard21 = 1,    ///< "text/x-vcard"
  VCard = 2,      ///< "text/vcard"
  VCalendar = 3,  ///< "text/x-vcalendar"
  ICalendar = 4,  ///< "text/calendar"
  XCard = 5,      ///< "application/vnd.syncml-xcard"
  XCal = 6,       ///< "applicaton/vnd.syncml-xcal"
  SifEvent = 8,   ///< "text/x-s4j-sife"
  SifTask = 9,    ///< "text/x-s4j-sift"
  Unsupported = 100,
};

SyncDataType GetDataTypeFromMIMEType(std::string_view type);

/// The message class and folder for a data type; class None and no folder for a type without one.
struct SyncClassAndFolder {
  SyncMessageClass MessageClass = SyncMessageClass::None;
  std::string_view Folder;
};
SyncClassAndFolder SyncMLServer_GetClassAndFolderName(SyncDataType type);

/// What became of one item: 0 failed, 1 created, 2 exists / replaced / not deleted, then the further results of an
/// update. The status codes for each command are in the table of `SyncItemStatus`.
using SyncItemResult = int;

/// The status code of an item result for "Add", "Replace" or "Delete"; empty where the table has none.
std::string_view SyncItemStatus(std::string_view command, SyncItemResult result);

struct StoredItem {
  SyncItemResult Result = 0;
  std::string ServerID;            ///< the new item's id
  std::uint32_t ModifiedDate = 0;  ///< its stamp, in seconds since 1970
  /// For a device's text of a moved instance sent as its series' item, folded into the series: the stamp that the
  /// series had before. The rest of the series is as the device holds it only when its entry had that stamp.
  std::optional<std::uint32_t> PartOf;
};

/// Adds one client item to the open folder, or to the class's folder without one. 2 when the store's engine knows the
/// client id already.
StoredItem SyncMLServer_AddStoreItem(CLIENTSESSION& session, SyncMessageClass message_class, std::string_view client_id,
                                     std::string_view data, StoreFolder* folder);

/// Replaces the item with that server id in the open folder (a task in `tasks` when given), or creates one when there
/// is none or the id is empty.
StoredItem SyncMLServer_UpdateStoreItem(const DeviceIdentity& device, SyncDataType type, StoreFolder& folder,
                                        std::string_view server_id, std::string_view data, bool is_task,
                                        StoreFolder* tasks);

/// Creates a contact in the open folder: 1 created, 2 an item of that id exists, 0 no vCard.
StoredItem SyncMLServer_CreateStoreItemFromVCARD(StoreFolder& folder, std::string_view id, std::string_view vcard);
/// 2 updated, or the result of creating a new contact.
StoredItem SyncMLServer_UpdateStoreItemFromVCARD(StoreFolder& folder, std::string_view id, std::string_view vcard);

/// Deletes the item that the device's save set maps the client id to, trying "/Tasks" after "/Calendar". 0 when the
/// client id is unknown.
SyncItemResult SyncMLServer_DeleteStoreItem(CLIENTSESSION& session, std::string_view store_uri,
                                            std::string_view client_id, StoreFolder* open_folder);
SyncItemResult SyncMLServer_DeleteStoreItemFromFolder(CLIENTSESSION& session, std::string_view client_id,
                                                      std::string_view folder, StoreFolder* open_folder);

/// Empties a folder, for a refresh from the client. The last delete's result.
SyncItemResult SyncMLServer_DeleteAllItemsFromDatastore(const DeviceIdentity& device, std::string_view store,
                                                        std::string_view folder, SyncMessageClass message_class);

/// Fills `list` from the folder and gives it the client ids of the device's save set.
bool SyncMLServer_MergeStoreItemsListWithSaved(const DeviceIdentity& device, std::string_view folder,
                                               SyncMessageClass message_class, FOLDERITEMLISTTYPE& list,
                                               MovedInstances moved = MovedInstances::InSeries);

/// The entry that the device knows by this client id; null for none. A row that the device was never told of is not
/// found by its own id.
const FOLDERSYNCITEMTYPE* GetClientItem(const FOLDERITEMLISTTYPE& list, std::string_view client_id);

/// The same in the device's list of the class as this session found it, which a save set written over since may no
/// longer hold; null for a class without a store.
const FOLDERSYNCITEMTYPE* GetSessionClientItem(CLIENTSESSION& session, SyncMessageClass message_class,
                                               std::string_view client_id);

/// The save set's entry for a client id, copied. False when there is none.
bool FolderSyncItem_GetByClientID(const DeviceIdentity& device, std::string_view folder, std::string_view client_id,
                                  FOLDERSYNCITEMTYPE& item);

}  // namespace ombrelin
