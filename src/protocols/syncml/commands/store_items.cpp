#include "protocols/syncml/commands/store_items.h"

#include "formats/vdata/calendar_versions.h"
#include "formats/vdata/content_lines.h"
#include "formats/vdata/moved_instances.h"
#include "formats/vdata/property_finder.h"
#include "foundation/dates.h"
#include "foundation/debug_log.h"
#include "foundation/item_ids.h"
#include "foundation/strings.h"
#include "platform/ascii.h"
#include "protocols/syncml/commands/instance_changes.h"
#include "protocols/syncml/sessions/client_session.h"
#include "protocols/syncml/stores/sif_forms.h"
#include "protocols/syncml/stores/syncml_paths.h"
#include "store/items/calendar/calendar_import.h"
#include "store/items/contacts/vcard_conversion.h"
#include "store/items/item_values.h"
#include "store/items/store_provider.h"

namespace ombrelin {
namespace {

constexpr int kProgressLogLevel = 3;
constexpr int kDataLogLevel = 10;

struct DataTypeName {
  std::string_view Text;
  SyncDataType Type;
};

constexpr DataTypeName kDataTypes[] = {
    {"text/x-vcard", SyncDataType::VCard21},
    {"text/vcard", SyncDataType::VCard},
    {"text/x-vcalendar", SyncDataType::VCalendar},
    {"text/calendar", SyncDataType::ICalendar},
    {"application/vnd.syncml-xcard", SyncDataType::XCard},
    {"applicaton/vnd.syncml-xcal", SyncDataType::XCal},
    {"text/x-s4j-sife", SyncDataType::SifEvent},
    {"text/x-s4j-sift", SyncDataType::SifTask},
};

/// The status codes of the item results 0 to 7, for each command.
struct StatusRow {
  std::string_view Command;
  std::string_view Codes[8];
};

constexpr StatusRow kStatuses[] = {
    {"Add", {"500", "201", "418", "420", "", "415", "", ""}},
    {"Replace", {"500", "201", "200", "415", "207", "208", "209", "419"}},
    {"Delete", {"500", "200", "211", "", "", "", "", ""}},
};

std::uint32_t ModifiedSeconds(const StoreFolder& folder) {
  const auto modified = StoreItem_GetModifiedTime(folder.CurrentItem());
  return modified ? static_cast<std::uint32_t>(UnixTimeFromFileTime(*modified)) : 0;
}

StoredItem FromImport(const ImportResult& imported) {
  return {static_cast<SyncItemResult>(imported.Outcome), imported.ItemID,
          static_cast<std::uint32_t>(imported.ModifiedTime)};
}

StoredItem FromSif(const SifStoreResult& stored) { return {stored.Result, stored.ItemID, stored.ModifiedDate}; }

/// Some clients break the line after every tag of a SIF document.
std::string JoinSifLines(std::string_view sif) { return StringReplaceAll(sif, ">\n", ">"); }

/// A task text into the tasks folder that the caller opened, or into the mailbox's "/Tasks".
ImportResult StoreTasks(const DeviceIdentity& device, StoreFolder* tasks, std::string_view text,
                        const ImportOptions& options) {
  if (tasks) return ProcessStoreTasksFromVCALENDAR(*tasks, text, options);
  return ProcessStoreTasksFromVCALENDAR(device.Postoffice, device.Mailbox, "/Tasks", text, options);
}

/// The calendar text of the current item, each event under the UID that its items were sent to a device with.
std::string CurrentCalendar(const StoreFolder& folder) {
  const IndexItem& item = folder.CurrentItem();
  std::string uid = StoreItem_GetText(item, "PR_BNP_AppointmentUID").value_or("");
  if (uid.empty()) uid = item.Id();
  return WithEventUids(StoreItem_GetText(item, "PR_BNP_vCalendar").value_or(""), uid);
}

/// The stored calendar text of an item of the folder; nothing when there is no such item.
std::optional<std::string> StoredCalendar(StoreFolder& folder, std::string_view id, std::uint32_t* stamp = nullptr) {
  const StoreIndexLock lock(folder);
  if (!folder.SelectItem(id)) return std::nullopt;
  if (stamp) *stamp = ModifiedSeconds(folder);
  return CurrentCalendar(folder);
}

/// A device's instance of the stored series of the item `item_id`, taken into it; the device's list gets it as a new
/// entry, under the instance's key. Nothing when the text is no instance of that series.
std::optional<StoredItem> StoreDeviceInstance(StoreFolder& folder, std::string_view item_id, std::string_view stored,
                                              std::string_view calendar) {
  const auto folded = FoldDeviceInstance(stored, calendar);
  if (!folded) return std::nullopt;
  const StoredItem result = FromImport(CreateEventsFromVCALENDAR(folder, folded->Text, {.ItemID = item_id}));
  if (result.Result == 0) return result;
  return StoredItem{
      .Result = 1, .ServerID = MovedInstanceEntryId(item_id, folded->Key), .ModifiedDate = result.ModifiedDate};
}

/// A device's new item that moves one instance of a series that the folder holds: it goes into the series' item,
/// and names the entry of that instance. Nothing for any other text.
std::optional<StoredItem> AddMovedInstance(const DeviceIdentity& device, StoreFolder* open_folder,
                                           std::string_view calendar) {
  const auto event = FindVSection(calendar, "VEVENT");
  if (!event || !OverridesOccurrence(event->Inner)) return std::nullopt;
  std::unique_ptr<StoreFolder> opened;
  if (!open_folder) opened = GetStoreIndex(device, "/Calendar", SyncMessageClass::Calendar);
  if (!open_folder && !opened) return std::nullopt;
  StoreFolder& folder = open_folder ? *open_folder : *opened;
  const std::string uid = getVCALString(event->Inner, "UID");
  std::string item_id;
  std::string stored;
  {
    const StoreIndexLock lock(folder);
    // A series whose text had no UID was sent under its item's id.
    if (uid.empty() || (!folder.SelectItemByField("APPOINTMENTUID", uid) && !folder.SelectItem(uid))) {
      return std::nullopt;
    }
    item_id = folder.CurrentItem().Id();
    stored = CurrentCalendar(folder);
  }
  auto result = StoreDeviceInstance(folder, item_id, stored, calendar);
  if (result && opened && !SaveAndDiscardStoreIndex(opened)) result->Result = 0;
  return result;
}

/// A device's text of one of the items that a calendar item is split into, folded into the stored text. The result
/// names the entry that the device changed, so that the list keeps it apart from its series.
StoredItem UpdateEvent(const DeviceIdentity& device, StoreFolder& folder, std::string_view entry_id,
                       const std::string& calendar) {
  const EntryIdParts parts = SplitEntryId(entry_id);
  std::uint32_t former = 0;
  const auto stored = entry_id.empty() ? std::nullopt : StoredCalendar(folder, parts.ItemId, &former);
  if (stored && !parts.MovedKey) {
    // A moved instance alone, sent as its series' item: it changes that instance, and the series keeps the rest.
    if (auto instance = FoldDeviceInstance(*stored, calendar)) {
      StoredItem result = FromImport(CreateEventsFromVCALENDAR(folder, instance->Text, {.ItemID = parts.ItemId}));
      if (result.Result == 2) result.PartOf = former;
      return result;
    }
  }
  if (stored) {
    if (auto folded = FoldDeviceItem(*stored, parts.MovedKey, calendar)) {
      StoredItem result = FromImport(CreateEventsFromVCALENDAR(folder, *folded, {.ItemID = parts.ItemId}));
      if (parts.MovedKey && result.Result == 2) result.ServerID = std::string(entry_id);
      return result;
    }
    // Another protocol put the instance back into its series, or dropped it, since the device's last sync: the
    // device's edit is newer, and moves that occurrence again, as a new entry of the series.
    DebugLog("The instance %s is no longer moved in its series; it is moved again\n", entry_id);
    const auto moved =
        StoreDeviceInstance(folder, parts.ItemId, *stored, WithOccurrenceNamed(*stored, *parts.MovedKey, calendar));
    return moved.value_or(StoredItem{});
  }
  if (parts.MovedKey || entry_id.empty()) {
    // The client's id names no item of this device, or its series is gone: an instance of a series that the folder
    // still holds joins it, and one whose series is gone stands alone, as a new item.
    if (auto moved = AddMovedInstance(device, &folder, calendar)) return *std::move(moved);
    return FromImport(CreateEventsFromVCALENDAR(folder, AsSingleEvent(calendar)));
  }
  return FromImport(CreateEventsFromVCALENDAR(folder, calendar, {.ItemID = parts.ItemId}));
}

/// A device's delete of a moved instance: the series excludes its occurrence. 1 deleted, 2 not.
SyncItemResult DeleteMovedInstance(StoreFolder& folder, std::string_view item_id, std::string_view key) {
  const auto stored = StoredCalendar(folder, item_id);
  auto dropped = stored ? DropMovedInstance(*stored, key) : std::nullopt;
  // An instance that another protocol put back into its series since the device's last sync: the device's delete is
  // newer, and takes the occurrence away.
  if (stored && !dropped) dropped = ExcludeOccurrence(*stored, key);
  if (!dropped) return 2;
  const ImportResult imported = CreateEventsFromVCALENDAR(folder, *dropped, {.ItemID = item_id});
  return imported.Outcome == ImportOutcome::Updated ? 1 : 2;
}

}  // namespace

SyncDataType GetDataTypeFromMIMEType(std::string_view type) {
  const std::string lower = ToLower(type);
  for (const DataTypeName& entry : kDataTypes) {
    if (entry.Text == lower) return entry.Type;
  }
  return SyncDataType::Unsupported;
}

SyncClassAndFolder SyncMLServer_GetClassAndFolderName(SyncDataType type) {
  switch (type) {
    case SyncDataType::VCard21:
    case SyncDataType::VCard:
      return {SyncMessageClass::Contacts, "/Contacts"};
    case SyncDataType::VCalendar:
    case SyncDataType::ICalendar:
      return {SyncMessageClass::Calendar, "/Calendar"};
    case SyncDataType::SifEvent:
      return {SyncMessageClass::SifEvent, "/Calendar"};
    case SyncDataType::SifTask:
      return {SyncMessageClass::SifTask, "/Tasks"};
    default:
      DebugMessage("Add operation aborted; Data Type not supported\n");
      return {};
  }
}

std::string_view SyncItemStatus(std::string_view command, SyncItemResult result) {
  if (result < 0 || result > 7) return {};
  for (const StatusRow& row : kStatuses) {
    if (row.Command == command) return row.Codes[result];
  }
  return {};
}

StoredItem SyncMLServer_AddStoreItem(CLIENTSESSION& session, SyncMessageClass message_class, std::string_view client_id,
                                     std::string_view data, StoreFolder* folder) {
  DebugLogByLevel(kProgressLogLevel, "Adding item to store. Item Source ID: %s\n", client_id);
  DebugLogByLevel(kDataLogLevel, "Item Data: %s\n", data);
  const SyncStoreIndex index = SyncMLServer_GetDataStoreIndex(message_class);
  if (index == SyncStoreIndex::None) {
    DebugLog("Unknown data store index: %d\n", static_cast<int>(message_class));
    return {};
  }
  if (GetClientItem(session.Store(index).Engine.Saved, client_id)) return {.Result = 2};

  const DeviceIdentity device = session.Device();
  StoredItem stored;
  switch (message_class) {
    case SyncMessageClass::Contacts: {
      const auto contacts = folder ? nullptr : GetStoreIndex(device, "/Contacts", message_class);
      StoreFolder* target = folder ? folder : contacts.get();
      if (target) stored = SyncMLServer_CreateStoreItemFromVCARD(*target, GetContactID(), data);
      break;
    }
    case SyncMessageClass::Calendar: {
      // The client's id names nothing on the server: only the event's own UID may find an item to replace.
      const std::string calendar = ConvertVersion1ZoneToVTimeZone(data);
      if (auto moved = AddMovedInstance(device, folder, calendar)) {
        stored = *std::move(moved);
      } else {
        stored =
            folder
                ? FromImport(CreateEventsFromVCALENDAR(*folder, calendar))
                : FromImport(CreateStoreItemsFromVCALENDAR(device.Postoffice, device.Mailbox, "/Calendar", calendar));
      }
      break;
    }
    case SyncMessageClass::Tasks:
      stored = FromImport(StoreTasks(device, folder, data, {}));
      break;
    case SyncMessageClass::SifEvent:
      stored = FromSif(SyncMLServer_CreateStoreItemFromFunambolEvent(device, "/Calendar", {}, JoinSifLines(data)));
      break;
    case SyncMessageClass::SifTask:
      stored = FromSif(SyncMLServer_CreateStoreItemFromFunambolTask(device, "/Tasks", {}, JoinSifLines(data)));
      break;
    default:
      break;
  }
  // An event whose UID the folder holds already was merged into that item: the client and the server now agree.
  if (stored.Result == 2 && message_class != SyncMessageClass::Contacts) stored.Result = 1;
  DebugLogByLevel(kProgressLogLevel, "Add item result: %d\n", stored.Result);
  return stored;
}

StoredItem SyncMLServer_UpdateStoreItem(const DeviceIdentity& device, SyncDataType type, StoreFolder& folder,
                                        std::string_view server_id, std::string_view data, bool is_task,
                                        StoreFolder* tasks) {
  const ImportOptions options{.ItemID = server_id};
  switch (type) {
    case SyncDataType::VCard21:
    case SyncDataType::VCard:
      return SyncMLServer_UpdateStoreItemFromVCARD(folder, server_id.empty() ? GetContactID() : server_id, data);
    case SyncDataType::VCalendar:
    case SyncDataType::ICalendar:
      if (is_task) return FromImport(StoreTasks(device, tasks ? tasks : &folder, data, options));
      return UpdateEvent(device, folder, server_id, ConvertVersion1ZoneToVTimeZone(data));
    case SyncDataType::SifEvent:
      return FromSif(SyncMLServer_CreateStoreItemFromFunambolEvent(device, "/Calendar", server_id, JoinSifLines(data)));
    case SyncDataType::SifTask:
      return FromSif(SyncMLServer_CreateStoreItemFromFunambolTask(device, "/Tasks", server_id, JoinSifLines(data)));
    default:
      return {};
  }
}

StoredItem SyncMLServer_CreateStoreItemFromVCARD(StoreFolder& folder, std::string_view id, std::string_view vcard) {
  DebugLogByLevel(kProgressLogLevel, "CREATING new Contact in store. (Contact ID = %s)\n", id);
  if (!Contains(vcard, "BEGIN:VCARD")) {
    DebugMessage("CONTACT CREATION ABORTED (NO DATA)\n");
    return {};
  }
  const StoreIndexLock lock(folder);
  StoredItem stored{.ServerID = std::string(id)};
  if (folder.SelectItem(id)) {
    stored.Result = 2;
  } else if (folder.CreateItem(id)) {
    DebugLogByLevel(kProgressLogLevel, "Created Tessaroute Contact with ID = %s\n", id);
    if (SetStoreItemPropsFromVCARD(folder.EditItem(), vcard) && folder.CommitItem()) {
      stored.Result = 1;
    } else {
      folder.DiscardItem();
    }
  }
  stored.ModifiedDate = stored.Result ? ModifiedSeconds(folder) : 0;
  DebugMessageByLevel(kProgressLogLevel, "FINISH Creating Contact in store.\n");
  return stored;
}

StoredItem SyncMLServer_UpdateStoreItemFromVCARD(StoreFolder& folder, std::string_view id, std::string_view vcard) {
  DebugLogByLevel(kProgressLogLevel, "UPDATING Contact in store. (Contact ID = %s)\n", id);
  if (!Contains(vcard, "BEGIN:VCARD")) {
    DebugMessage("CONTACT UPDATE ABORTED (NO DATA)\n");
    return {};
  }
  {
    const StoreIndexLock lock(folder);
    if (folder.SelectItem(id)) {
      if (!SetStoreItemPropsFromVCARD(folder.EditItem(), vcard) || !folder.CommitItem()) {
        folder.DiscardItem();
        return {};
      }
      return {.Result = 2, .ServerID = std::string(id), .ModifiedDate = ModifiedSeconds(folder)};
    }
  }
  DebugMessage("CONTACT DOESN'T EXIST SO CREATING NEW INSTEAD...\n");
  return SyncMLServer_CreateStoreItemFromVCARD(folder, GetContactID(), vcard);
}

SyncItemResult SyncMLServer_DeleteStoreItem(CLIENTSESSION& session, std::string_view store_uri,
                                            std::string_view client_id, StoreFolder* open_folder) {
  DebugLogByLevel(kProgressLogLevel, "Deleting item from store. Item Source ID: %s\n", client_id);
  const std::string_view folder = SyncMLServer_GetStoreFolderName(store_uri);
  SyncItemResult result = SyncMLServer_DeleteStoreItemFromFolder(session, client_id, folder, open_folder);
  if (result != 1 && folder == "/Calendar") {
    // A calendar item that was not deleted stays so when the tasks do not know the client's id either.
    const SyncItemResult task = SyncMLServer_DeleteStoreItemFromFolder(session, client_id, "/Tasks", open_folder);
    if (task != 0 || result == 0) result = task;
  }
  return result;
}

SyncItemResult SyncMLServer_DeleteStoreItemFromFolder(CLIENTSESSION& session, std::string_view client_id,
                                                      std::string_view folder, StoreFolder* open_folder) {
  FOLDERSYNCITEMTYPE entry;
  if (folder.empty()) return 0;
  if (!FolderSyncItem_GetByClientID(session.Device(), folder, client_id, entry)) {
    // The save set was written over with the folder's listing before the device's changes were taken, and an item
    // that another protocol deleted or no longer moves left it: the device's list as this sync found it still names
    // the item.
    const FOLDERSYNCITEMTYPE* known = GetSessionClientItem(session, SyncMLServer_GetMessageClass(folder), client_id);
    if (!known) return 0;
    entry = *known;
  }
  const bool is_open = open_folder && EqualsNoCase(open_folder->Location().Folder, folder);
  std::unique_ptr<StoreFolder> opened;
  if (!is_open) opened = GetStoreIndex(session.Device(), folder, SyncMLServer_GetMessageClass(folder));
  StoreFolder* target = is_open ? open_folder : opened.get();
  const EntryIdParts parts = SplitEntryId(entry.ID);
  SyncItemResult result = 2;
  if (target && parts.MovedKey) {
    result = DeleteMovedInstance(*target, parts.ItemId, *parts.MovedKey);
  } else if (target) {
    // The file goes with the row: a row removed alone would come back with the next scan of the folder.
    result = target->DeleteItem(entry.ID) ? 1 : 2;
  }
  if (opened) SaveAndDiscardStoreIndex(opened);
  DebugLogByLevel(kProgressLogLevel, "Delete item: %s from folder %s result: %d\n", entry.ID, folder, result);
  return result;
}

SyncItemResult SyncMLServer_DeleteAllItemsFromDatastore(const DeviceIdentity& device, std::string_view store,
                                                        std::string_view folder, SyncMessageClass message_class) {
  DebugLog("Deleting all items from server datastore '%s'\n", store);
  auto opened = GetStoreIndex(device, folder, message_class);
  if (!opened) return 0;
  SyncItemResult result = 0;
  std::vector<std::string> ids;
  for (bool found = opened->FindFirstItem(); found; found = opened->FindNextItem()) {
    ids.push_back(opened->CurrentItem().Id());
  }
  opened->FindClose();
  const bool deferred = opened->DeferSaves(true);
  for (const std::string& id : ids) result = opened->DeleteItem(id) ? 1 : 2;
  opened->DeferSaves(deferred);
  if (ids.empty()) {
    DebugLog("No items found for server datastore '%s'\n", store);
  } else {
    DebugLog("All items from server datastore '%s' deleted!\n", store);
  }
  if (!opened->Save()) result = 0;
  SaveAndDiscardStoreIndex(opened);
  DebugMessage("Delete all items finished.\n");
  return result;
}

bool SyncMLServer_MergeStoreItemsListWithSaved(const DeviceIdentity& device, std::string_view folder,
                                               SyncMessageClass message_class, FOLDERITEMLISTTYPE& list,
                                               MovedInstances moved) {
  if (!list.GetFromStore(device.Postoffice, device.Mailbox, folder, SyncMLServer_GetStoreKind(message_class),
                         ItemBodies::Skip, moved)) {
    return false;
  }
  FOLDERITEMLISTTYPE saved(SyncMLServer_GetSaveSetRoot());
  saved.LoadFromSaveSet(device, folder);
  list.MergeFolderItems(saved);
  return true;
}

bool FolderSyncItem_GetByClientID(const DeviceIdentity& device, std::string_view folder, std::string_view client_id,
                                  FOLDERSYNCITEMTYPE& item) {
  FOLDERITEMLISTTYPE saved(SyncMLServer_GetSaveSetRoot());
  if (saved.LoadFromSaveSet(device, folder) != SaveSetLoad::Loaded) return false;
  const FOLDERSYNCITEMTYPE* found = GetClientItem(saved, client_id);
  if (!found) return false;
  item = *found;
  return true;
}

const FOLDERSYNCITEMTYPE* GetClientItem(const FOLDERITEMLISTTYPE& list, std::string_view client_id) {
  const FOLDERSYNCITEMTYPE* found = list.GetEntryByClientItemId(client_id);
  // A row that the device has never been told of carries its own id as its client id.
  if (!found || (found->State == SyncItemState::InStore && found->ClientID == found->ID)) return nullptr;
  return found;
}

const FOLDERSYNCITEMTYPE* GetSessionClientItem(CLIENTSESSION& session, SyncMessageClass message_class,
                                               std::string_view client_id) {
  const SyncStoreIndex index = SyncMLServer_GetDataStoreIndex(message_class);
  return index == SyncStoreIndex::None ? nullptr : GetClientItem(session.Store(index).Engine.Saved, client_id);
}

}  // namespace ombrelin
