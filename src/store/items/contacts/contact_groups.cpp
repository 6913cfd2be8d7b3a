/*
 * Keeps a contact group in two places: its name, N and UID in the index row and its members in the
 * file. Loading takes the properties out of the text and rewrites the file with the member lines
 * alone, so later loads find just members and leave the row's name and UID as they are. Property
 * access goes to the row alone, while the members are parsed from the file whenever they are asked
 * for.
 */
#include "store/items/contacts/contact_groups.h"

#include "formats/vdata/contact_group_text.h"
#include "foundation/strings.h"
#include "store/index/item_properties.h"
#include "store/items/item_storage.h"

namespace ombrelin {
namespace {

constexpr NamedProperty kGroupProperties[] = {
    {"PR_GROUP_NAME", {"NAME"}}, {"PR_GROUP_N", {"N"}}, {"PR_CONTACTUID", {"CONTACTUID"}}};

/// Any other name is the row's own.
TQ_PROPMAP MapGroupProperty(std::string_view name) {
  return FindPropertyMapping(kGroupProperties, name).value_or(TQ_PROPMAP{name});
}

/// Moves the name, the UID and the N of a group's text into the row, leaving the members in the file.
void SetStoreGroupProps(IndexItem& item, std::string_view text) {
  const ContactGroupData group = ParseGroupData(text);
  if (!group.Name.empty()) {
    item.SetNodeText("NAME", group.Name);
    item.SetNodeText("N", group.StructuredName);  // a new name comes with its N, or with none
  }
  // A text without a UID leaves the row's in place, as is usual once the file holds members only.
  if (!group.UID.empty()) item.SetNodeText("CONTACTUID", group.UID);

  std::string members;
  for (const std::string& member : group.Members) members += Concat(member, "\r\n");
  // Equal only when the text is nothing but member lines, each ended by "\r\n"; such a file is not
  // written again and the row adopts its stamp.
  if (members == text || !WriteItemFile(item, members)) AdoptFileStamp(item);
}

class GroupItems final : public StampedItemKind {
 public:
  GroupItems() : StampedItemKind("*.GRP") {}

  bool LoadItem(IndexItem& item) const override {
    const auto text = ReadItemFile(item);
    if (text) SetStoreGroupProps(item, *text);
    return static_cast<bool>(text);
  }

  bool SaveItem(IndexItem& item) const override {
    // The members are written back as they were read. A group without a file gets an empty one,
    // but another read error fails the save, so that the members are not overwritten with nothing.
    const auto members = ReadItemFile(item);
    return (members || members.NotFound()) && WriteItemFile(item, members.value_or({}));
  }

  std::optional<PropertyValue> GetProperty(const IndexItem& item, std::string_view name) const override {
    return GetRowProperty(item, MapGroupProperty(name), name);
  }

  bool SetProperty(IndexItem& item, std::string_view name, const PropertyValue& value) const override {
    return MessageIndex_SetItemProperty(item, MapGroupProperty(name).StoreName, PropertyAsText(value));
  }
};

}  // namespace

const ItemKind& ContactGroupKind() {
  static const GroupItems kind;
  return kind;
}

std::vector<std::string> GetGroupMembers(const IndexItem& item) {
  return ParseGroupData(ReadItemFile(item).value_or({})).Members;
}

}  // namespace ombrelin
