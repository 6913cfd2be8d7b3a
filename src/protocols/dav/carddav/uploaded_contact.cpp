#include "protocols/dav/carddav/uploaded_contact.h"

#include <vector>

#include "formats/vdata/vdata_reader.h"
#include "foundation/files.h"
#include "foundation/item_ids.h"
#include "foundation/strings.h"
#include "protocols/dav/caldav/item_notices.h"
#include "protocols/dav/caldav/item_versions.h"
#include "protocols/dav/framework/client_names.h"
#include "protocols/dav/framework/resource_folder.h"
#include "store/folders/store_path.h"
#include "store/index/direct_operations.h"
#include "store/items/contacts/vcard_conversion.h"
#include "store/items/store_provider.h"

namespace ombrelin {
namespace {

constexpr size_t kMaxClientFileNameLength = 40;

bool ItemFileExists(const StoreFolder& folder, std::string_view item_id) {
  const auto path = AppendStoreName(folder.Location().FolderPath, item_id);
  return path && FileExists(*path);
}

/// Selects the contact that the upload replaces.
bool SelectExistingContact(StoreFolder& contacts, std::string_view item_id, std::string_view card) {
  const bool names_item = ContainsNoCase(item_id, ".VCF") || ContainsNoCase(item_id, ".CAL");
  if (names_item && ItemFileExists(contacts, item_id) && contacts.SelectItem(item_id)) return true;
  return contacts.SelectItemByField("CONTACTUID", GetContactUIDFromVCARD(card));
}

/// The name, UID, N and members of a group's card.
struct GroupCard {
  std::string Name{};
  std::string UID{};
  std::string StructuredName{};
  std::vector<std::string> Members{};
};

std::optional<GroupCard> ReadGroupCard(std::string_view text) {
  VDataReader reader;
  if (!reader.LoadFromBuffer(text) || reader.Root() == nullptr) return std::nullopt;
  GroupCard group;
  const auto value = [&](std::string_view name) {
    return StripLineBreaks(reader.GetPropA(name).value_or(VDataValue{}).Value);
  };
  group.StructuredName = value("N");
  group.Name = value("FN");
  if (group.Name.empty()) group.Name = group.StructuredName;
  group.UID = value("UID");
  for (const auto& element : reader.Root()->Children()) {
    if (element->GetKind() != VDataKind::Property || !EqualsNoCase(element->GetName(), "X-ADDRESSBOOKSERVER-MEMBER")) {
      continue;
    }
    const auto& member = static_cast<const VDataProperty&>(*element);
    const std::string member_value = StripLineBreaks(member.GetDecodedValue());
    if (const auto uuid = FindAfterSubString(member_value, "urn:uuid:")) {
      group.Members.emplace_back(*uuid);
    } else if (ContainsNoCase(member_value, "mailto")) {
      group.Members.push_back(Concat(StripLineBreaks(member.GetAttributes()), ":", member_value));
    }
  }
  return group;
}

/// A member as the group's file keeps it: the id of a contact of the folder where there is one.
std::string StoredMember(StoreFolder* contacts, const std::string& member) {
  if (contacts == nullptr) return member;
  if (contacts->SelectItem(member)) return member;
  if (contacts->SelectItemByField("CONTACTUID", member)) return contacts->CurrentItem().Id();
  return member;
}

std::string GroupText(const MESSAGECOMMANDPACK& command, const GroupCard& group) {
  std::string text = Concat("NAME:", group.Name, "\r\n");
  if (!group.UID.empty()) text += Concat("UID:", group.UID, "\r\n");
  if (!group.StructuredName.empty()) text += Concat("N:", group.StructuredName, "\r\n");
  const auto contacts = OpenResourceFolder(command, StoreKind::Contacts);
  for (const std::string& member : group.Members) text += Concat(StoredMember(contacts.get(), member), "\r\n");
  return text;
}

}  // namespace

bool isValidVCFFileName(std::string_view name) {
  return name.ends_with(".vcf") && name.size() <= kMaxClientFileNameLength && !Contains(name, "..") &&
         IsClientItemId(name);
}

StoredContact ProcessUploadedContact(const MESSAGECOMMANDPACK& command, std::string_view item_id) {
  if (!ContainsNoCase(command.Body, "BEGIN:VCARD")) return {};
  const auto contacts = OpenResourceFolder(command, StoreKind::Contacts);
  if (!contacts || contacts->Location().Kind != StoreKind::Contacts) return {};
  StoredContact stored;
  {
    const StoreIndexLock lock(*contacts);
    if (!lock.IsLocked()) return {};
    const bool exists = SelectExistingContact(*contacts, item_id, command.Body);
    if (!IfMatchHolds(command, *contacts)) return {.Outcome = ContactUpload::Refused};
    if (!exists && !contacts->CreateItem(isValidVCFFileName(item_id) ? std::string(item_id) : GetContactID())) {
      return {};
    }
    if (!SetStoreItemPropsFromVCARD(contacts->EditItem(), command.Body) || !contacts->CommitItem()) return {};
    stored = {.Outcome = exists ? ContactUpload::Replaced : ContactUpload::Created,
              .ItemID = contacts->CurrentItem().Id(),
              .Stamp = contacts->GetItemModifiedDate()};
  }
  contacts->Close();
  NotifyItemChange(command, stored.Outcome == ContactUpload::Created ? "ADD" : "MOD", command.Resource.ResourceFolder,
                   stored.ItemID);
  return stored;
}

StoredContact ProcessUploadedGroup(const MESSAGECOMMANDPACK& command, std::string_view item_id) {
  if (!ContainsNoCase(command.Body, "BEGIN:VCARD")) return {};
  const auto group = ReadGroupCard(command.Body);
  const auto groups = OpenResourceFolder(command, StoreKind::ContactGroups);
  if (!group || !groups || groups->Location().Kind != StoreKind::ContactGroups) return {};
  const StoreIndexLock lock(*groups);
  if (!lock.IsLocked()) return {};

  std::string id(item_id);
  bool exists = IsClientItemId(id) && ItemFileExists(*groups, id) && groups->SelectItem(id);
  if (!exists && groups->SelectItemByField("CONTACTUID", group->UID)) {
    id = groups->CurrentItem().Id();
    exists = true;
  }
  if (!IfMatchHolds(command, *groups)) return {.Outcome = ContactUpload::Refused};
  const auto path = AppendStoreName(groups->Location().FolderPath, id);
  if (!path || !SetFileContents(*path, GroupText(command, *group))) return {};

  const auto index = exists ? Direct_StoreIndex_UpdateItemEx : Direct_StoreIndex_InsertItemEx;
  const bool indexed =
      index(command.Postoffice, command.Resource.ResourceMailbox, command.Resource.ResourceFolder, id, "$TQGROUP");
  if (!indexed) return {};
  return {.Outcome = exists ? ContactUpload::Replaced : ContactUpload::Created, .ItemID = id};
}

}  // namespace ombrelin
