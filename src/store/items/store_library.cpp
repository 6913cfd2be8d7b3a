/*
 * Ties each store kind to the object that handles it; this has to run before folders of these four
 * kinds are used.
 */
#include "store/items/store_library.h"

#include "store/items/calendar/calendar_kinds.h"
#include "store/items/contacts/contact_groups.h"
#include "store/items/contacts/contact_kind.h"

namespace ombrelin {

void StoreLibrary_Init() {
  RegisterItemKind(StoreKind::Contacts, ContactKind());
  RegisterItemKind(StoreKind::ContactGroups, ContactGroupKind());
  RegisterItemKind(StoreKind::Calendar, AppointmentKind());
  RegisterItemKind(StoreKind::Tasks, TaskKind());
}

}  // namespace ombrelin
