#include "protocols/dav/carddav/group_card.h"

#include "foundation/strings.h"
#include "store/items/contacts/contact_groups.h"
#include "store/items/item_values.h"
#include "store/items/store_provider.h"

namespace ombrelin {
namespace {

/// A member line: an address, or the UID of a contact of the same folder. A member that names no contact is a UID
/// that the client gave before it sent that contact, unless it is the id of one since deleted.
std::optional<std::string> MemberLine(std::string_view member, StoreFolder* contacts) {
  if (ContainsNoCase(member, "mailto:")) return Concat("X-ADDRESSBOOKSERVER-MEMBER;", member, "\r\n");
  std::string uid;
  if (contacts && contacts->SelectItem(member)) {
    uid = StoreItem_GetText(contacts->CurrentItem(), "PR_CONTACTUID").value_or("");
  } else if (!EndsWithNoCase(member, ".vcf")) {
    uid = member;
  }
  if (uid.empty()) return std::nullopt;
  return Concat("X-ADDRESSBOOKSERVER-MEMBER:urn:uuid:", uid, "\r\n");
}

}  // namespace

std::optional<std::string> GroupVCard(const IndexItem& group) {
  const std::string name = StoreItem_GetText(group, "PR_GROUP_NAME").value_or("");
  if (name.empty()) return std::nullopt;
  std::string structured_name = StoreItem_GetText(group, "PR_GROUP_N").value_or("");
  if (structured_name.empty()) structured_name = name;
  std::string card =
      Concat("BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Tessaroute.//AddressBook 1.0//EN\r\nN:", structured_name,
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

}  // namespace ombrelin
