/*
 * Takes a card from a request's body, finds the item that it replaces or makes a new one, and
 * reports the outcome with the item's id. Contacts and groups both work under the index lock of
 * their folder and test "If-Match:" before anything is written. A contact is edited and committed
 * through the open folder. A group is turned into a small text file, which is written first and
 * then entered in the index by a one-shot call. Each early return of an empty result means
 * ContactUpload::Failed, the default outcome.
 */
#include "protocols/dav/carddav/uploaded_contact.h"

#include <vector>

#include "formats/vdata/vdata_reader.h"
#include "foundation/files.h"
#include "foundation/item_ids.h"
#include "foundation/strings.h"
#include "protocols/dav/caldav/item_notices.h"
#include "protocols/dav/caldav/item_versions.h"
#include "protocols/dav/framework/client_names.h"
#include "protocols/dav/framework/item_hrefs.h"
#include "protocols/dav/framework/resource_folder.h"
#include "protocols/dav/framework/uid_conflicts.h"
#include "store/folders/store_path.h"
#include "store/index/direct_operations.h"
#include "store/items/contacts/vcard_conversion.h"
#include "store/items/store_provider.h"

namespace ombrelin {
namespace {

// The ending counts too, so ".vcf" leaves 36 characters for the rest of the name.
constexpr size_t kMaxClientFileNameLength = 40;

bool ItemFileExists(const StoreFolder& folder, std::string_view item_id) {
  const auto path = AppendStoreName(folder.Location().FolderPath, item_id);
  return path && FileExists(*path);
}

/// How the upload found the item that it replaces.
enum class Found { None, ByName, ByUID };

/// Selects the item that `name` gives, when its file is there.
bool SelectNamedItem(StoreFolder& folder, std::string_view name) {
  // An index row whose file is gone does not count as found, so such an upload is treated as a new
  // item and not as a replacement.
  return SelectItemByHrefName(folder, name) && ItemFileExists(folder, folder.CurrentItem().Id());
}

/// Whether the stored file, which a GET sends, is the text that was sent.
bool IsStoredVerbatim(const StoreFolder& folder, std::string_view text) {
  const auto path = AppendStoreName(folder.Location().FolderPath, folder.CurrentItem().Id());
  // The whole file is compared, so a single byte that storing the card changed makes this false.
  return path && GetFileContents(*path) == text;
}

/// Keeps the name that the client put a group under in its row, which the one-shot call left as it was. False when
/// that could not be saved.
bool NameGroup(const MESSAGECOMMANDPACK& command, std::string_view id, std::string_view client_name) {
  // A name that differs from the id at most in case needs no entry of its own.
  if (client_name.empty() || EqualsNoCase(client_name, id)) return true;
  // The folder is opened anew because the row was written by the one-shot call and not through the
  // caller's folder object.
  const auto groups = OpenResourceFolder(command, StoreKind::ContactGroups);
  if (!groups || !groups->SelectItem(id)) return false;
  KeepClientName(*groups, client_name);
  return groups->CommitItem();
}

/// The name, UID, N and members of a group's card.
struct GroupCard {
  std::string Name{};
  std::string UID{};
  std::string StructuredName{};
  std::vector<std::string> Members{};
};

// Gives nothing only for text that cannot be read as a card. A card with neither FN nor N still
// gives a group, with an empty name.
std::optional<GroupCard> ReadGroupCard(std::string_view text) {
  VDataReader reader;
  if (!reader.LoadFromBuffer(text) || reader.Root() == nullptr) return std::nullopt;
  GroupCard group;
  const auto value = [&](std::string_view name) {
    // GroupText writes one entry to a line, so a line break left inside a value would start a
    // false entry.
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
    // A member "urn:uuid:1234" is kept as "1234". An address is kept with its attributes, and a
    // member of any other form is dropped.
    if (const auto uuid = FindAfterSubString(member_value, "urn:uuid:")) {
      group.Members.emplace_back(*uuid);
    } else if (ContainsNoCase(member_value, "mailto")) {
      // Attributes, colon and address together are what MemberLine later puts behind
      // "X-ADDRESSBOOKSERVER-MEMBER;", so the member can be written out again without being
      // parsed.
      group.Members.push_back(Concat(StripLineBreaks(member.GetAttributes()), ":", member_value));
    }
  }
  return group;
}

/// A member as the group's file keeps it: the id of a contact of the folder where there is one.
std::string StoredMember(StoreFolder* contacts, const std::string& member) {
  if (contacts == nullptr) return member;
  // An id is tried before a UID, so a member that is already an id stays as it is. One that
  // matches neither is kept as sent, since its contact may still arrive.
  if (contacts->SelectItem(member)) return member;
  if (contacts->SelectItemByField("CONTACTUID", member)) return contacts->CurrentItem().Id();
  return member;
}

// The labelled lines come first, those without a value being left out except NAME, and the members
// follow without a label, one to a line.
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
  // The ending is compared with its case, so "a.VCF" does not pass and the new contact gets a
  // generated id instead.
  return name.ends_with(".vcf") && name.size() <= kMaxClientFileNameLength && !Contains(name, "..") &&
         IsClientItemId(name);
}

StoredContact ProcessUploadedContact(const MESSAGECOMMANDPACK& command, std::string_view item_name) {
  if (!ContainsNoCase(command.Body, "BEGIN:VCARD")) return {};
  const auto contacts = OpenResourceFolder(command, StoreKind::Contacts);
  if (!contacts || contacts->Location().Kind != StoreKind::Contacts) return {};
  StoredContact stored;
  {
    // The lock is held from the search to the commit, so that the checks still apply when the item
    // is written. The block ends before the folder is closed and the notice goes out.
    const StoreIndexLock lock(*contacts);
    if (!lock.IsLocked()) return {.Outcome = ContactUpload::Busy};
    const bool exists = SelectNamedItem(*contacts, item_name);
    if (!IfMatchHolds(command, *contacts)) return {.Outcome = ContactUpload::Refused};
    // A contact that is being replaced may keep its own UID, so its id goes along with the search.
    // For a new contact the id is empty and any holder is a conflict.
    const std::string own_id = exists ? contacts->CurrentItem().Id() : "";
    if (auto holder = FindUIDHolder(*contacts, command, "CONTACTUID", GetContactUIDFromVCARD(command.Body), own_id,
                                    ObjectClass::Contact)) {
      return {.Outcome = ContactUpload::Conflict, .Holder = *std::move(holder)};
    }
    if (!exists && !contacts->CreateItem(isValidVCFFileName(item_name) ? std::string(item_name) : GetContactID())) {
      return {};
    }
    if (!SetStoreItemPropsFromVCARD(contacts->EditItem(), command.Body)) return {};
    // A replaced contact keeps the client name that it already has.
    if (!exists) KeepClientName(*contacts, item_name);
    if (!contacts->CommitItem()) return {};
    // Read after the commit but still under the lock, so the id, stamp and comparison describe
    // this upload and not a later one.
    stored = {.Outcome = exists ? ContactUpload::Replaced : ContactUpload::Created,
              .ItemID = contacts->CurrentItem().Id(),
              .Stamp = contacts->GetItemModifiedDate(),
              .Verbatim = IsStoredVerbatim(*contacts, command.Body)};
  }
  contacts->Close();
  NotifyItemChange(command, stored.Outcome == ContactUpload::Created ? "ADD" : "MOD", command.Resource.ResourceFolder,
                   stored.ItemID);
  return stored;
}

StoredContact ProcessUploadedGroup(const MESSAGECOMMANDPACK& command, std::string_view item_id,
                                   std::string_view client_name) {
  if (!ContainsNoCase(command.Body, "BEGIN:VCARD")) return {};
  const auto group = ReadGroupCard(command.Body);
  const auto groups = OpenResourceFolder(command, StoreKind::ContactGroups);
  if (!group || !groups || groups->Location().Kind != StoreKind::ContactGroups) return {};
  const StoreIndexLock lock(*groups);
  if (!lock.IsLocked()) return {.Outcome = ContactUpload::Busy};

  std::string id(item_id);
  Found found = Found::None;
  // The client's name goes before the id. The id is tried only as a plain name whose file exists.
  if (SelectNamedItem(*groups, client_name) ||
      (IsClientItemId(id) && ItemFileExists(*groups, id) && groups->SelectItem(id))) {
    found = Found::ByName;
  } else if (auto holder = FindUIDHolder(*groups, command, "CONTACTUID", group->UID, "", ObjectClass::ContactGroup);
             holder && !client_name.empty()) {
    return {.Outcome = ContactUpload::Conflict, .Holder = *std::move(holder)};
  } else if (holder) {
    found = Found::ByUID;
  }
  const bool exists = found != Found::None;
  // From here on the id is that of the group found, which may differ from the one passed in. After
  // a UID match this relies on the search having left the holder selected.
  if (exists) id = groups->CurrentItem().Id();
  if (!IfMatchHolds(command, *groups)) return {.Outcome = ContactUpload::Refused};
  const auto path = AppendStoreName(groups->Location().FolderPath, id);
  // The file comes before the index entry, so a failed write leaves the index untouched.
  if (!path || !SetFileContents(*path, GroupText(command, *group))) return {};

  const auto index = exists ? Direct_StoreIndex_UpdateItemEx : Direct_StoreIndex_InsertItemEx;
  const bool indexed =
      index(command.Postoffice, command.Resource.ResourceMailbox, command.Resource.ResourceFolder, id, "$TQGROUP");
  // Only a new group can have a name to record here, as a match by UID is accepted only when the
  // client's name is empty.
  if (!indexed || (found != Found::ByName && !NameGroup(command, id, client_name))) return {};
  // The stamp stays 0 and Verbatim false, because the file holds GroupText's lines and not the
  // card that was sent.
  return {.Outcome = exists ? ContactUpload::Replaced : ContactUpload::Created, .ItemID = id};
}

}  // namespace ombrelin
