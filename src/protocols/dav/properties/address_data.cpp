#include "foundation/strings.h"
#include "protocols/dav/carddav/carddav_methods.h"
#include "protocols/dav/properties/property_values.h"
#include "providers/directory.h"
#include "store/items/contacts/contact_groups.h"
#include "store/items/item_values.h"
#include "store/items/store_provider.h"

namespace ombrelin {
namespace {

std::string DirectoryCard(const DirectoryEntry& entry) {
  if (auto card = GetDirectoryPropertyAsString(entry, "PR_BNP_VCARD"); card && !card->empty()) return *card;
  const std::string name = GetDirectoryPropertyAsString(entry, "DISPLAYNAME").value_or("");
  return Concat("BEGIN:VCARD\r\nVERSION:2.1\r\nFN:", name, "\r\nNICKNAME:", name,
                "\r\nEMAIL;PREF;INTERNET:", GetDirectoryPropertyAsString(entry, "EMAIL").value_or(""),
                "\r\nEND:VCARD\r\n");
}

/// A member line of a group: an address, or the id of a contact of the same folder.
std::optional<std::string> MemberLine(std::string_view member, StoreFolder* contacts) {
  if (ContainsNoCase(member, "mailto:")) return Concat("X-ADDRESSBOOKSERVER-MEMBER;", member, "\r\n");
  if (!contacts || !contacts->SelectItem(member)) return std::nullopt;
  const std::string uid = StoreItem_GetText(contacts->CurrentItem(), "PR_CONTACTUID").value_or("");
  if (uid.empty()) return std::nullopt;
  return Concat("X-ADDRESSBOOKSERVER-MEMBER:urn:uuid:", uid, "\r\n");
}

std::optional<std::string> GroupCard(const IndexItem& group) {
  const std::string name = StoreItem_GetText(group, "PR_GROUP_NAME").value_or("");
  if (name.empty()) return std::string();
  std::string card = Concat("BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Tessaroute.//AddressBook 1.0//EN\r\nN:", name,
                            "\r\nFN:", name, "\r\nX-ADDRESSBOOKSERVER-KIND:group\r\n");
  const ItemLocation& location = group.Location();
  const auto contacts = StoreFolder_Open(location.Postoffice, location.Mailbox, location.Folder, StoreKind::Contacts);
  for (const std::string& member : GetGroupMembers(group)) {
    if (Trim(member).empty()) continue;
    if (const auto line = MemberLine(Trim(member), contacts.get())) card += *line;
  }
  std::string uid = StoreItem_GetText(group, "PR_CONTACTUID").value_or("");
  if (uid.empty()) uid = group.Id();
  return Concat(card, "UID:", uid, "\r\nREV:2014-11-26T23:21:29Z\r\nEND:VCARD\r\n");
}

}  // namespace

std::optional<std::string> EntryAddressData(const PropertyRequest& request) {
  const DavEntry& entry = request.Entry;
  if (entry.Class == ObjectClass::DirectoryEntry) {
    if (!entry.Address) return std::nullopt;
    return DirectoryCard(*entry.Address);
  }
  if (!entry.Item) return std::nullopt;
  if (ContainsNoCase(entry.Item->Id(), ".grp")) return GroupCard(*entry.Item);
  for (const ItemDataSource& source : AddressDataSources()) {
    if (source.Class == ObjectClass::Contact) return source.Write(request.Entry, request.Command);
  }
  return std::nullopt;
}

}  // namespace ombrelin
