// The four data stores that a SyncML session offers, and how the names that clients give them are read. Every test
// looks for a part of the name in any letter case, so that "./Contacts", "card" and "addressbook_card" all count.
#pragma once

#include <string_view>

#include "foundation/item_ids.h"
#include "sync/folder_item_list.h"

namespace ombrelin {

/// The slots of a session's data stores, in their order.
enum class SyncStoreIndex { None = -1, Contacts = 0, Calendar = 1, Tasks = 2, Notes = 3 };

inline constexpr int kSyncStoreCount = 4;

/// The kinds of item that SyncML moves. Two more stand for the SIF forms of an appointment and a task, which belong to
/// the calendar and tasks stores.
enum class SyncMessageClass {
  None = -1,
  Notes = 0,
  Contacts = 1,
  Calendar = 2,
  Tasks = 3,
  SifEvent = 88,
  SifTask = 99
};

bool IsContactsDataStore(std::string_view name);
bool IsCalendarDataStore(std::string_view name);
bool IsTasksDataStore(std::string_view name);
bool IsNotesDataStore(std::string_view name);
/// Keeps the misspelling that some clients send.
bool IsConfigurationDataStore(std::string_view name);
/// Contacts, calendar or tasks.
bool IsSupportedDataStore(std::string_view name);

/// Contacts first, then calendar, tasks and notes: "cardcal" is contacts.
SyncStoreIndex SyncMLServer_GetDataStoreIndex(std::string_view server_uri);
SyncStoreIndex SyncMLServer_GetDataStoreIndex(SyncMessageClass message_class);

/// Calendar first, then contacts, tasks and notes: "cardcal" is a calendar.
SyncMessageClass SyncMLServer_GetMessageClass(std::string_view store_uri);
SyncMessageClass SyncMLServer_GetMessageClass(SyncStoreIndex index);

/// "/Contacts", "/Calendar", "/Tasks" or "/Notes"; empty for none.
std::string_view SyncMLServer_GetStoreFolderName(std::string_view store_uri);
std::string_view SyncMLServer_GetStoreFolderName(SyncMessageClass message_class);

/// "card", "cal", "task" or "note"; empty for none.
std::string_view SyncMLServer_GetServerDataStoreName(SyncStoreIndex index);
/// What items are sent as until the client's device information says otherwise.
std::string_view SyncMLServer_GetDefaultContentType(SyncStoreIndex index);
std::string_view SyncMLServer_GetDefaultContentTypeVersion(SyncStoreIndex index);

/// The kind of folder that holds the class: Notes for notes, Mail for none.
StoreKind SyncMLServer_GetStoreKind(SyncMessageClass message_class);

/// How the lists of a class hold a series' moved instances, for a client that receives that content type (empty when
/// unknown): apart for vCalendar and iCalendar, whose devices keep one event to an item; inside the series for SIF,
/// whose event carries its exceptions, and for every class but the calendar.
MovedInstances SyncMLServer_GetMovedInstances(SyncMessageClass message_class, std::string_view content_type);

}  // namespace ombrelin
