#include "protocols/syncml/stores/data_stores.h"

#include <initializer_list>

#include "foundation/strings.h"

namespace ombrelin {
namespace {

struct StoreRow {
  std::string_view ServerName;
  std::string_view ContentType;
  std::string_view Version;
  SyncMessageClass MessageClass;
  std::string_view Folder;
};

// By store index.
constexpr StoreRow kStores[kSyncStoreCount] = {
    {"card", "text/x-vcard", "2.1", SyncMessageClass::Contacts, "/Contacts"},
    {"cal", "text/x-vcalendar", "1.0", SyncMessageClass::Calendar, "/Calendar"},
    {"task", "text/x-vcalendar", "1.0", SyncMessageClass::Tasks, "/Tasks"},
    {"note", "", "", SyncMessageClass::Notes, "/Notes"},
};

bool ContainsAnyNoCase(std::string_view name, std::initializer_list<std::string_view> parts) {
  for (std::string_view part : parts) {
    if (ContainsNoCase(name, part)) return true;
  }
  return false;
}

const StoreRow* RowOf(SyncStoreIndex index) {
  const int slot = static_cast<int>(index);
  return slot >= 0 && slot < kSyncStoreCount ? &kStores[slot] : nullptr;
}

}  // namespace

bool IsContactsDataStore(std::string_view name) { return ContainsAnyNoCase(name, {"card", "contact"}); }
bool IsCalendarDataStore(std::string_view name) { return ContainsAnyNoCase(name, {"cal", "calendar", "event"}); }
bool IsTasksDataStore(std::string_view name) { return ContainsAnyNoCase(name, {"task", "tasks"}); }
bool IsNotesDataStore(std::string_view name) { return ContainsAnyNoCase(name, {"note", "notes", "memo"}); }
bool IsConfigurationDataStore(std::string_view name) { return ContainsAnyNoCase(name, {"config", "configuation"}); }

bool IsSupportedDataStore(std::string_view name) {
  return IsContactsDataStore(name) || IsCalendarDataStore(name) || IsTasksDataStore(name);
}

SyncStoreIndex SyncMLServer_GetDataStoreIndex(std::string_view server_uri) {
  if (IsContactsDataStore(server_uri)) return SyncStoreIndex::Contacts;
  if (IsCalendarDataStore(server_uri)) return SyncStoreIndex::Calendar;
  if (IsTasksDataStore(server_uri)) return SyncStoreIndex::Tasks;
  if (IsNotesDataStore(server_uri)) return SyncStoreIndex::Notes;
  return SyncStoreIndex::None;
}

SyncStoreIndex SyncMLServer_GetDataStoreIndex(SyncMessageClass message_class) {
  switch (message_class) {
    case SyncMessageClass::Contacts:
      return SyncStoreIndex::Contacts;
    case SyncMessageClass::Calendar:
    case SyncMessageClass::SifEvent:
      return SyncStoreIndex::Calendar;
    case SyncMessageClass::Tasks:
    case SyncMessageClass::SifTask:
      return SyncStoreIndex::Tasks;
    case SyncMessageClass::Notes:
      return SyncStoreIndex::Notes;
    default:
      return SyncStoreIndex::None;
  }
}

SyncMessageClass SyncMLServer_GetMessageClass(std::string_view store_uri) {
  if (IsCalendarDataStore(store_uri)) return SyncMessageClass::Calendar;
  if (IsContactsDataStore(store_uri)) return SyncMessageClass::Contacts;
  if (IsTasksDataStore(store_uri)) return SyncMessageClass::Tasks;
  if (IsNotesDataStore(store_uri)) return SyncMessageClass::Notes;
  return SyncMessageClass::None;
}

SyncMessageClass SyncMLServer_GetMessageClass(SyncStoreIndex index) {
  const StoreRow* row = RowOf(index);
  return row ? row->MessageClass : SyncMessageClass::None;
}

std::string_view SyncMLServer_GetStoreFolderName(std::string_view store_uri) {
  return SyncMLServer_GetStoreFolderName(SyncMLServer_GetMessageClass(store_uri));
}

std::string_view SyncMLServer_GetStoreFolderName(SyncMessageClass message_class) {
  const StoreRow* row = RowOf(SyncMLServer_GetDataStoreIndex(message_class));
  return row ? row->Folder : std::string_view{};
}

std::string_view SyncMLServer_GetServerDataStoreName(SyncStoreIndex index) {
  const StoreRow* row = RowOf(index);
  return row ? row->ServerName : std::string_view{};
}

std::string_view SyncMLServer_GetDefaultContentType(SyncStoreIndex index) {
  const StoreRow* row = RowOf(index);
  return row ? row->ContentType : std::string_view{};
}

std::string_view SyncMLServer_GetDefaultContentTypeVersion(SyncStoreIndex index) {
  const StoreRow* row = RowOf(index);
  return row ? row->Version : std::string_view{};
}

StoreKind SyncMLServer_GetStoreKind(SyncMessageClass message_class) {
  switch (SyncMLServer_GetDataStoreIndex(message_class)) {
    case SyncStoreIndex::Contacts:
      return StoreKind::Contacts;
    case SyncStoreIndex::Calendar:
      return StoreKind::Calendar;
    case SyncStoreIndex::Tasks:
      return StoreKind::Tasks;
    case SyncStoreIndex::Notes:
      return StoreKind::Notes;
    default:
      return StoreKind::Mail;
  }
}

MovedInstances SyncMLServer_GetMovedInstances(SyncMessageClass message_class, std::string_view content_type) {
  const bool apart = message_class == SyncMessageClass::Calendar && !ContainsNoCase(content_type, "text/x-s4j-sif");
  return apart ? MovedInstances::Apart : MovedInstances::InSeries;
}

}  // namespace ombrelin
