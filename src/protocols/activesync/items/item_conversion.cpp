#include "protocols/activesync/items/item_conversion.h"

#include <algorithm>

#include "protocols/activesync/items/appointment_item.h"
#include "protocols/activesync/items/contact_item.h"
#include "protocols/activesync/items/mail_item.h"
#include "protocols/activesync/items/note_item.h"
#include "protocols/activesync/items/sms_item.h"
#include "protocols/activesync/items/task_item.h"

namespace ombrelin {
namespace {

/// How one kind of the store travels. Every conversion has the shape of the two functions that choose it.
struct ItemConversion {
  StoreKind Kind;
  std::optional<AS_ItemData> (*Get)(const STOREINDEXTYPE& index, std::string_view id, const ItemFetch& fetch);
  std::optional<AS_ItemUpdate> (*Set)(STOREINDEXTYPE& index, IndexItem& item, XmlNode data, UpdateMode mode,
                                      const ItemWriter& writer);
};

constexpr ItemConversion kConversions[] = {
    {StoreKind::Mail, AS_GetEMailAsString, AS_SetEMailProperties},
    {StoreKind::Contacts, AS_GetContactAsString, AS_SetContactProperties},
    {StoreKind::Calendar, AS_GetAppointmentAsString, AS_SetAppointmentProperties},
    {StoreKind::Tasks, AS_GetTaskAsString, AS_SetTaskProperties},
    {StoreKind::Notes, AS_GetNoteAsString, AS_SetNoteProperties},
    {StoreKind::Sms, AS_GetSMSAsString, AS_SetSMSProperties},
};

const ItemConversion* FindConversion(StoreKind kind) {
  const auto* found = std::ranges::find(kConversions, kind, &ItemConversion::Kind);
  return found == std::end(kConversions) ? nullptr : found;
}

}  // namespace

std::optional<AS_ItemData> AS_GetItemAsString(const STOREINDEXTYPE& index, std::string_view id,
                                              const ItemFetch& fetch) {
  const ItemConversion* conversion = FindConversion(index.MessageClass);
  return conversion ? conversion->Get(index, id, fetch) : std::nullopt;
}

std::optional<AS_ItemUpdate> AS_SetItemProperties(STOREINDEXTYPE& index, IndexItem& item, XmlNode data, UpdateMode mode,
                                                  const ItemWriter& writer) {
  const ItemConversion* conversion = FindConversion(index.MessageClass);
  if (!conversion || !data) return std::nullopt;
  std::optional<AS_ItemUpdate> update = conversion->Set(index, item, data, mode, writer);
  if (update) StoreIndex_MarkAsDirty(index);
  return update;
}

}  // namespace ombrelin
