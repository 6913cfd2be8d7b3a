/*
 * Serves contacts to the index by translating property names into a place in the row or in the
 * vCard file. Row values may be one field of a ";" list, which is cut out on reading and replaced
 * among its neighbours on writing. Values of the file go through the staging of the contact file,
 * so they reach the disk only when the item is saved.
 */
#include "store/items/contacts/contact_kind.h"

#include <vector>

#include "formats/vdata/property_encoding.h"
#include "foundation/encoded_words.h"
#include "foundation/quoted_printable.h"
#include "foundation/strings.h"
#include "store/index/item_properties.h"
#include "store/items/contacts/contact_file.h"
#include "store/items/contacts/contact_names.h"
#include "store/items/item_storage.h"

namespace ombrelin {
namespace {

std::optional<PropertyValue> MAPIContact_GetItemProperty(const IndexItem& item, std::string_view name) {
  const auto map = MAPIPropNameToVCFPropName(name);
  if (!map) return std::nullopt;
  if (map->Location == PropertyLocation::File) {
    const auto value = Contact_GetVCFProperty(item, map->StoreName);
    if (!value) return std::nullopt;
    // The StoredText variant of the note goes out quoted-printable, the other as plain text;
    // PlainFileValue undoes this on the way in.
    return map->ValueType == PropertyType::StoredText ? Encode_QuotedPrintableString(*value) : *value;
  }
  if (!IsStructuredContactProperty(map->StoreName)) return GetRowProperty(item, *map, name);
  const std::string fields = item.GetPropertyAsString(map->StoreName);
  if (fields.empty()) return std::nullopt;
  // With N as "Smith;Ann", the given name (position 2) is "Ann" and the suffix (position 5) is an
  // empty text. Nothing at all is returned only when the whole list is empty.
  return std::string(GetDelimitedItemEx(fields, ";", map->Position).value_or(""));
}

// The file layer takes plain text, so both encoded forms are decoded here: quoted-printable by the
// mapped type, an encoded word by its prefix.
std::string PlainFileValue(const TQ_PROPMAP& map, const std::string& text) {
  if (map.ValueType == PropertyType::StoredText) return QP_Decode(text);
  return text.starts_with("=?UTF-8?Q?") ? RemoveQPMarkup(text) : text;
}

/// The row's value with the mapped field replaced.
std::string WithField(const IndexItem& item, const TQ_PROPMAP& map, std::string_view text) {
  // Only a structured value keeps its other fields; for the rest the new text replaces everything,
  // and an old ";" is not taken for a separator.
  const std::string old_value =
      IsStructuredContactProperty(map.StoreName) ? item.GetPropertyAsString(map.StoreName) : "";
  std::vector<std::string> fields;
  for (const std::string_view field : SplitDelimitedString(old_value, ';')) fields.emplace_back(field);
  const auto position = static_cast<size_t>(map.Position);
  // Positions count from 1. A street (position 3) set on an empty address grows the list to three
  // fields and gives ";;1 High Street".
  if (fields.size() < position) fields.resize(position);
  // Inside an encoded word "_" would be a blank.
  fields[position - 1] = StringReplaceAll(text, ";", text.starts_with("=?UTF-8?Q?") ? "=5F" : "_");
  // Each field is encoded by itself, which leaves the separators outside the encoded words, where
  // the list can still be split.
  for (std::string& field : fields) field = QPEncodeIfNecessary(field, QPForm::EncodedWord).Text;

  std::string value = stringVectorJoin(fields, ";");
  // A list of separators alone holds nothing: clearing the only filled field of "Smith;" leaves
  // ";", which is stored as empty so that the property reads as absent.
  return value.find_first_not_of(';') == npos ? std::string() : value;
}

bool MAPIContact_SetItemProperty(IndexItem& item, std::string_view name, const PropertyValue& value) {
  const auto map = MAPIPropNameToVCFPropName(name);
  if (!map) return false;
  if (map->Location == PropertyLocation::File) {
    return Contact_SetVCFProperty(item, map->StoreName, PlainFileValue(*map, PropertyAsText(value)));
  }
  const std::string text = ConvertToStoredText(*map, name, value);
  // Identifiers are looked up as they are, so they are never encoded.
  const bool is_identifier = map->StoreName == "@ID" || map->StoreName == "CONTACTUID";
  return MessageIndex_SetItemProperty(item, map->StoreName,
                                      is_identifier ? StripLineBreaks(text) : WithField(item, *map, text));
}

class ContactItems final : public StampedItemKind {
 public:
  ContactItems() : StampedItemKind("*.vcf") {}

  bool LoadItem(IndexItem& item) const override { return Contact_LoadVCFIntoItem(item); }
  bool SaveItem(IndexItem& item) const override { return Contact_SaveToFile(item); }

  std::optional<PropertyValue> GetProperty(const IndexItem& item, std::string_view name) const override {
    return MAPIContact_GetItemProperty(item, name);
  }

  bool SetProperty(IndexItem& item, std::string_view name, const PropertyValue& value) const override {
    return MAPIContact_SetItemProperty(item, name, value);
  }
};

}  // namespace

const ItemKind& ContactKind() {
  static const ContactItems kind;
  return kind;
}

}  // namespace ombrelin
