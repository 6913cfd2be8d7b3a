// Uploaded cards and calendars into an item's properties, and back into text.
#include <cstdint>

#include "formats/vdata/recurrence_rule_v1.h"
#include "foundation/dates.h"
#include "platform/process.h"
#include "store/items/calendar/appointment_headers.h"
#include "store/items/calendar/appointment_properties.h"
#include "store/items/calendar/item_from_calendar.h"
#include "store/items/calendar/occurrences.h"
#include "store/items/calendar/task_text.h"
#include "store/items/contacts/vcard_conversion.h"
#include "store/items/store_library.h"

using namespace ombrelin;

namespace {

// Gives a fresh item placed in a folder of the given kind. The target makes one for contacts, one
// for events and one for tasks, so properties from one format never meet another's reader.
IndexItem NewItem(StoreKind kind) {
  IndexItem item;
  item.SetLocation({.Kind = kind});
  item.CreateNew();
  return item;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StoreLibrary_Init();
  SetOutputHook([](OutputChannel, std::string_view) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  IndexItem contact = NewItem(StoreKind::Contacts);
  // Text is generated only from a card that was accepted.
  if (SetStoreItemPropsFromVCARD(contact, text)) GenerateVCARDFromStoreItemProps(contact);

  IndexItem event = NewItem(StoreKind::Calendar);
  // One item goes through all four calls, so the later ones also meet whatever the earlier ones
  // stored from the same bytes.
  DOMCreateAppointmentNode(event, text);
  SetStoreItemPropsFromVCALENDAR(event, text);
  GenerateVEVENTFromStoreItemProps(event);
  Calendar_MergeIndexToMAI(event, text);

  IndexItem task = NewItem(StoreKind::Tasks);
  SetStoreTaskPropsFromVCALENDAR(task, text);
  GenerateVToDoFromStoreItemProps(task);

  // Both starting times are the epoch and the last is 70 days later, so the input varies the rule
  // but not the dates.
  ListOccurrences(ParseAnyRRule(text), kUnixEpoch, kUnixEpoch, UnixTimeToFileTime(70 * kSecondsPerDay));
  return 0;
}
