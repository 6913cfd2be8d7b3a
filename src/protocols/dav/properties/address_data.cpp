#include "foundation/strings.h"
#include "protocols/dav/carddav/carddav_methods.h"
#include "protocols/dav/carddav/group_card.h"
#include "protocols/dav/framework/data_selection.h"
#include "protocols/dav/properties/property_values.h"
#include "providers/directory.h"

namespace ombrelin {

std::string DirectoryEntryCard(const DirectoryEntry& entry) {
  if (auto card = GetDirectoryPropertyAsString(entry, "PR_BNP_VCARD"); card && !card->empty()) return *card;
  const std::string name = GetDirectoryPropertyAsString(entry, "DISPLAYNAME").value_or("");
  return Concat("BEGIN:VCARD\r\nVERSION:2.1\r\nFN:", name, "\r\nNICKNAME:", name,
                "\r\nEMAIL;PREF;INTERNET:", GetDirectoryPropertyAsString(entry, "EMAIL").value_or(""),
                "\r\nEND:VCARD\r\n");
}

namespace {

std::optional<std::string> WholeAddressData(const PropertyRequest& request) {
  const DavEntry& entry = request.Entry;
  if (entry.Text) return *entry.Text;
  if (entry.Class == ObjectClass::DirectoryEntry) {
    if (!entry.Address) return std::nullopt;
    return DirectoryEntryCard(*entry.Address);
  }
  if (!entry.Item) return std::nullopt;
  // A group without a name writes nothing, yet counts as found.
  if (ContainsNoCase(entry.Item->Id(), ".grp")) return GroupVCard(*entry.Item).value_or("");
  for (const ItemDataSource& source : AddressDataSources()) {
    if (source.Class == ObjectClass::Contact) return source.Write(request.Entry, request.Command);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> EntryAddressData(const PropertyRequest& request) {
  std::optional<std::string> card = WholeAddressData(request);
  const RequestedProperty* asked = request.Asked;
  if (!card || card->empty() || !asked || !asked->Selection || !asked->Selection->Parts) return card;
  return SelectParts(*card, *asked->Selection->Parts);
}

}  // namespace ombrelin
