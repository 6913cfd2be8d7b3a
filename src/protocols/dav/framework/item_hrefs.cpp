/*
 * Turns the last segment of a DAV URL into a checked item name, and an item back into the name and
 * href that clients see. Lookups try the kept client name, then the store id, then the UID; hrefs
 * prefer the kept name, then the UID where PreserveURIs asks for it, then the id. KeepClientName
 * and RenameItem write the kept name that both directions read, so the row must be selected before
 * they are called.
 */
#include "protocols/dav/framework/item_hrefs.h"

#include <algorithm>

#include "foundation/strings.h"
#include "foundation/xml_text.h"
#include "http/url_scheme.h"
#include "platform/ascii.h"
#include "platform/paths.h"
#include "protocols/dav/properties/dav_entry.h"
#include "store/index/item_properties.h"
#include "store/items/item_values.h"
#include "store/items/store_provider.h"

namespace ombrelin {
namespace {

constexpr size_t kMaxClientNameLength = 255;

bool IsCardKind(StoreKind kind) {
  return kind == StoreKind::Contacts || kind == StoreKind::ContactGroups || kind == StoreKind::ContactsWithGroups;
}

/// The RIM client's name for the item: its UID with the suffix of its kind.
std::optional<std::string> UIDName(const IndexItem& item, ObjectClass object_class) {
  const bool is_contact = object_class == ObjectClass::Contact;
  const std::string_view field = is_contact                                  ? "PR_CONTACTUID"
                                 : object_class == ObjectClass::ContactGroup ? "ID"
                                                                             : "PR_BNP_AppointmentUID";
  const std::string uid = StoreItem_GetText(item, field).value_or("");
  // Without a UID there is no name to build, and GetItemHrefName falls back to the id.
  if (uid.empty()) return std::nullopt;
  return uid + (is_contact ? ".vcf" : ".ics");
}

/// A card that a client named is found by its UID only while it keeps no name: a MOVE renames it, and the UID, which
/// stays, must not find it under the name it was moved from.
bool SelectCardByUIDName(StoreFolder& folder, std::string_view name) {
  // The last four characters are the suffix, so "ab12.vcf" is looked up as "ab12".
  return EndsWithNoCase(name, ".vcf") && folder.SelectItemByField("CONTACTUID", name.substr(0, name.size() - 4)) &&
         folder.CurrentItem().GetPropertyAsString(kClientNameProperty).empty();
}

bool SelectByUIDName(StoreFolder& folder, std::string_view name) {
  if (IsCardKind(folder.Location().Kind)) return SelectCardByUIDName(folder, name);
  // A name without ".ics" is taken whole as the UID; "42.ics" is tried as the UID "42", then as
  // the id "42.CAL".
  if (!EndsWithNoCase(name, ".ics")) return folder.SelectItemByField("APPOINTMENTUID", name);
  const std::string_view stem = name.substr(0, name.size() - 4);
  return folder.SelectItemByField("APPOINTMENTUID", stem) || folder.SelectItem(Concat(stem, ".CAL"));
}

}  // namespace

std::optional<std::string> ClientItemName(std::string_view url) {
  const std::string_view path = TerminateAtChar(url, '?');
  if (path.empty() || path.ends_with('/')) return std::nullopt;
  std::string name = DecodeURLSegment(GetFileNameFromPath(path));
  // The segment is cut out before it is decoded, so an encoded "/" shows up only now and has to be
  // refused here.
  const bool plain = std::ranges::none_of(name, [](char c) { return IsControl(c) || c == 0x7f || IsPathSeparator(c); });
  if (name.empty() || name == "." || name == ".." || name.size() > kMaxClientNameLength || !plain ||
      UTF8_Validate(name) != name) {
    return std::nullopt;
  }
  return name;
}

std::optional<std::string> HrefItemName(std::string_view href) {
  // ClientItemName takes a final "/" for a collection, so the slashes must go first for
  // "/cal/a.ics/" to yield "a.ics".
  return ClientItemName(RemoveTrailingSlashes(Trim(href)));
}

std::string GetItemHrefName(const MESSAGECOMMANDPACK& command, const IndexItem& item, ObjectClass object_class) {
  if (std::string name = item.GetPropertyAsString(kClientNameProperty); !name.empty()) return name;
  if (PreserveURIs(command)) {
    if (auto name = UIDName(item, object_class)) return *std::move(name);
  }
  return item.Id();
}

std::string ItemCollectionPath(const MESSAGECOMMANDPACK& command) {
  const std::string path = DecodeURLSegment(TerminateAtChar(command.RequestURI, '?'));
  return std::string(GetParentFromPath(RemoveTrailingSlashes(path)));
}

std::string GetItemHref(std::string_view collection, const MESSAGECOMMANDPACK& command, const IndexItem& item,
                        ObjectClass object_class) {
  return HrefOf(Concat(collection, "/", GetItemHrefName(command, item, object_class)));
}

std::string GetItemHrefBelow(std::string_view collection_href, const MESSAGECOMMANDPACK& command, const IndexItem& item,
                             ObjectClass object_class) {
  return HrefBelow(collection_href, GetItemHrefName(command, item, object_class));
}

bool SelectItemByHrefName(StoreFolder& folder, std::string_view name) {
  if (name.empty()) return false;
  // The order decides when one item's kept name equals another's id: the kept name wins.
  return folder.SelectItemByField(kClientNameProperty, name) || folder.SelectItem(name) ||
         SelectByUIDName(folder, name);
}

void KeepClientName(StoreFolder& folder, std::string_view name) {
  IndexItem& item = folder.EditItem();
  // A name that is the id in other letter case is not stored either, and a name kept earlier stays
  // as it is.
  if (!item.HasItemSelected() || name.empty() || EqualsNoCase(name, item.Id())) return;
  if (item.GetPropertyAsString(kClientNameProperty) != name)
    MessageIndex_SetItemProperty(item, kClientNameProperty, name);
}

void RenameItem(StoreFolder& folder, std::string_view name) {
  IndexItem& item = folder.EditItem();
  if (!item.HasItemSelected()) return;
  // Unlike KeepClientName, going back to the id stores an empty name, which the readers here treat
  // as none; otherwise the old name would still be served.
  const std::string kept = EqualsNoCase(name, item.Id()) ? "" : std::string(name);
  if (item.GetPropertyAsString(kClientNameProperty) != kept)
    MessageIndex_SetItemProperty(item, kClientNameProperty, kept);
}

}  // namespace ombrelin
