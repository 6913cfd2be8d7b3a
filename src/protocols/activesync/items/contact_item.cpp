#include "protocols/activesync/items/contact_item.h"

#include <algorithm>

#include "foundation/encoded_words.h"
#include "foundation/errors.h"
#include "foundation/strings.h"
#include "protocols/activesync/items/plain_body.h"
#include "protocols/activesync/items/property_writers.h"
#include "store/index/item_properties.h"

namespace ombrelin {
namespace {

/// An element of a contact and the property it is kept in.
struct ContactField {
  std::string_view Element;
  std::string_view Property;
  PropCode Code = PropCode::Text;
  /// A full change without the element keeps the property: the anniversary, which no device is sent, and the
  /// picture, which goes only with an empty element.
  bool KeptWhenAbsent = false;
  /// How it is written; the same as `Code` unless given.
  std::optional<PropCode> WriterCode{};
  /// For an e-mail address, where the name that the device wrote before it is kept.
  std::string_view NameProperty{};
};

// In the order in which a device's elements are read.
constexpr ContactField kContactFields[] = {
    {"FirstName", "PR_GIVEN_NAME"},
    {"MiddleName", "PR_MIDDLE_NAME"},
    {"LastName", "PR_SURNAME"},
    {"Email1Address", "PR_EMAIL_ADDRESS", PropCode::Address, false, {}, "PR_BNP_Email1DisplayName"},
    {"Email2Address", "PR_BNP_Email2Address", PropCode::Address, false, {}, "PR_BNP_Email2DisplayName"},
    {"Email3Address", "PR_BNP_Email3Address", PropCode::Address, false, {}, "PR_BNP_Email3DisplayName"},
    {"Birthday", "PR_BIRTHDAY", PropCode::DelimitedTime},
    {"BusinessPhoneNumber", "PR_OFFICE_TELEPHONE_NUMBER"},
    {"AssistantName", "PR_ASSISTANT"},
    {"Department", "PR_DEPARTMENT_NAME"},
    {"BusinessFaxNumber", "PR_BUSINESS_FAX_NUMBER"},
    {"FileAs", "PR_BNP_FileAs", PropCode::Text, false, PropCode::HeaderValue},
    {"NickName", "PR_NICKNAME"},
    {"HomePhoneNumber", "PR_HOME_TELEPHONE_NUMBER"},
    {"MobilePhoneNumber", "PR_CELLULAR_TELEPHONE_NUMBER"},
    {"CompanyName", "PR_COMPANY_NAME"},
    {"PagerNumber", "PR_PAGER_TELEPHONE_NUMBER"},
    {"Title", "PR_DISPLAY_NAME_PREFIX"},
    {"IMAddress", "PR_MSMESSENGER"},
    {"Picture", "PR_ATTACHMENT_CONTACTPHOTO", PropCode::Text, true, PropCode::Picture},
    {"Webpage", "PR_BUSINESS_HOME_PAGE"},
    {"JobTitle", "PR_TITLE"},
    {"Anniversary", "PR_ANNIVERSARY", PropCode::DelimitedTime, true},
    {"Spouse", "PR_SPOUSE"},
    {"BusinessCountry", "PR_COUNTRY"},
    {"BusinessCity", "PR_LOCALITY"},
    {"BusinessPostalCode", "PR_POSTAL_CODE"},
    {"BusinessState", "PR_STATE_OR_PROVINCE"},
    {"BusinessStreet", "PR_STREET_ADDRESS"},
    {"OtherCity", "PR_OTHER_LOCALITY"},
    {"OtherCountry", "PR_OTHER_COUNTRY"},
    {"OtherPostalCode", "PR_OTHER_POSTAL_CODE"},
    {"OtherState", "PR_OTHER_STATE_OR_PROVINCE"},
    {"OtherStreet", "PR_OTHER_STREET_ADDRESS"},
    {"HomeAddressCity", "PR_HOME_LOCALITY"},
    {"HomeAddressCountry", "PR_HOME_COUNTRY"},
    {"HomeAddressPostalCode", "PR_HOME_POSTAL_CODE"},
    {"HomeAddressState", "PR_HOME_STATE_OR_PROVINCE"},
    {"HomeAddressStreet", "PR_HOME_STREET_ADDRESS"},
};

constexpr std::string_view kNoteProperty = "PR_NOTE";
constexpr std::string_view kFileAsTag = "Contacts:FileAs";
constexpr std::string_view kShownName = "PR_DISPLAY_NAME";
constexpr std::string_view kNameProperties[] = {"PR_GIVEN_NAME", "PR_MIDDLE_NAME", "PR_SURNAME"};
constexpr std::string_view kBodyMarker = "Body";

// In the order in which they are written, with the note's place; the anniversary is kept but never sent.
constexpr std::string_view kWriterOrder[] = {
    "Contacts:FirstName",
    "Contacts:MiddleName",
    "Contacts:LastName",
    "Contacts:Email1Address",
    "Contacts:Email2Address",
    "Contacts:Email3Address",
    "Contacts:Birthday",
    "Contacts:BusinessPhoneNumber",
    "Contacts:AssistantName",
    "Contacts:Department",
    "Contacts:JobTitle",
    "Contacts:BusinessFaxNumber",
    "Contacts:FileAs",
    "Contacts2:NickName",
    "Contacts:HomePhoneNumber",
    "Contacts:BusinessCity",
    "Contacts:BusinessCountry",
    "Contacts:BusinessPostalCode",
    "Contacts:BusinessState",
    "Contacts:BusinessStreet",
    "Contacts:MobilePhoneNumber",
    "Contacts:CompanyName",
    "Contacts:PagerNumber",
    "Contacts:Title",
    "Contacts2:IMAddress",
    "Contacts:Picture",
    "Contacts:Webpage",
    kBodyMarker,
    "Contacts:Spouse",
    "Contacts:OtherCity",
    "Contacts:OtherCountry",
    "Contacts:OtherPostalCode",
    "Contacts:OtherState",
    "Contacts:OtherStreet",
    "Contacts:HomeAddressCity",
    "Contacts:HomeAddressCountry",
    "Contacts:HomeAddressPostalCode",
    "Contacts:HomeAddressState",
    "Contacts:HomeAddressStreet",
};

const ContactField& FieldOfTag(std::string_view tag) {
  const std::string_view element = tag.substr(tag.find(':') + 1);
  return *std::ranges::find(kContactFields, element, &ContactField::Element);
}

std::string DecodedText(const IndexItem& item, std::string_view property) {
  const std::optional<PropertyValue> value = StoreIndex_GetItemPropertyItem(item, property);
  return value ? std::string(Trim(RemoveQPMarkup(PropertyAsText(*value)))) : std::string();
}

// The name that a card shows is the person's, as every other client makes it; the file-as text, which orders the
// device's list, stands in only for a contact without names.
std::string ShownNameOf(const IndexItem& item) {
  std::vector<std::string> names;
  for (const std::string_view property : kNameProperties) {
    if (std::string name = DecodedText(item, property); !name.empty()) names.push_back(std::move(name));
  }
  return names.empty() ? DecodedText(item, "PR_BNP_FileAs") : stringVectorJoin(names, " ");
}

// A shown name that another client chose stays while the names that it stands for do; one that a device's file-as text
// gave, as contacts from devices once had, gives way.
void SetShownName(STOREINDEXTYPE& index, IndexItem& item, std::string_view id, std::string_view before,
                  std::string_view shown_before, XmlNode data) {
  const std::string shown = ShownNameOf(item);
  const bool chosen = !shown_before.empty() && shown_before != before && shown_before != data.ChildText("FileAs");
  if (shown.empty() || (chosen && shown == before)) return;
  StoreIndex_SetItemProperty(index, item, id, kShownName, QPEncodeBufferToString(shown));
}

/// `"Ann" <ann@example.test>` names `"Ann"`, as it was written; a bare address names nothing.
std::string_view DisplayNameOf(std::string_view address) {
  const size_t open = address.find('<');
  return open == npos ? std::string_view() : Trim(address.substr(0, open));
}

// A card keeps the address alone, which every client reads; the name goes back to the device in front of it.
void WriteAddress(AS_Writer& xml, const IndexItem& item, const ContactField& field, std::string_view tag) {
  const std::optional<PropertyValue> stored = StoreIndex_GetItemPropertyItem(item, field.Property);
  const std::string address = stored ? RemoveQPMarkup(PropertyAsText(*stored)) : std::string();
  if (!Contains(address, "@")) return;
  const std::string name = DecodedText(item, field.NameProperty);
  AS_WriteProp(xml, tag, name.empty() ? address : Concat(name, " <", address, ">"));
}

void SetAddressName(STOREINDEXTYPE& index, IndexItem& item, std::string_view id, XmlNode data,
                    const ContactField& field) {
  const std::optional<std::string> text = data.ChildText(field.Element);
  const std::string name = StripLineBreaks(DisplayNameOf(text.value_or("")));
  if (name.empty() && DecodedText(item, field.NameProperty).empty()) return;
  StoreIndex_SetItemProperty(index, item, id, field.NameProperty, QPEncodeBufferToString(name));
}

void WriteNote(AS_Writer& xml, const IndexItem& item) {
  const std::optional<PropertyValue> note = StoreIndex_GetItemPropertyItem(item, kNoteProperty);
  if (!note || PropertyAsText(*note).empty()) return;
  AS_WritePlainBody(xml, "Contacts", PropertyAsText(*note));
}

}  // namespace

std::optional<AS_ItemData> AS_GetContactAsString(const STOREINDEXTYPE& index, std::string_view id,
                                                 const ItemFetch& /*fetch*/) {
  return Reported([&]() -> std::optional<AS_ItemData> {
    const std::optional<IndexItem> item = index.SortedIndex.SelectNodeByMessageID(id);
    if (!item) return std::nullopt;
    AS_ItemData data;
    for (const std::string_view tag : kWriterOrder) {
      if (tag == kBodyMarker) {
        WriteNote(data.Xml, *item);
        continue;
      }
      const ContactField& field = FieldOfTag(tag);
      if (!field.NameProperty.empty()) {
        WriteAddress(data.Xml, *item, field, tag);
        continue;
      }
      const bool written = AS_WriteProp(data.Xml, *item, field.Property, tag, field.WriterCode.value_or(field.Code));
      // A card that no device filed has its shown name to be filed under.
      if (!written && tag == kFileAsTag) AS_WriteProp(data.Xml, *item, kShownName, tag, PropCode::HeaderValue);
    }
    return data;
  });
}

std::optional<AS_ItemUpdate> AS_SetContactProperties(STOREINDEXTYPE& index, IndexItem& item, XmlNode data,
                                                     UpdateMode mode, const ItemWriter& writer) {
  return Reported([&]() -> std::optional<AS_ItemUpdate> {
    if (!data) return std::nullopt;
    const std::string id = item.Id();
    const std::string before = ShownNameOf(item);
    const std::string shown_before = DecodedText(item, kShownName);
    for (const ContactField& field : kContactFields) {
      const bool cleared = !field.KeptWhenAbsent && writer.Clears(mode, field.Element);
      const bool present = static_cast<bool>(data.Child(field.Element));
      if (cleared && !present) {
        AS_ClearProp(field.Property, index, item, id);
      } else {
        AS_SetProp(field.Property, field.Element, data, index, item, id, field.Code);
      }
      if (!field.NameProperty.empty() && (present || cleared)) SetAddressName(index, item, id, data, field);
    }
    SetShownName(index, item, id, before, shown_before, data);
    // A change without the notes keeps them.
    const PlainBodyText body = AS_FindPlainBody(data);
    AS_SetProp(kNoteProperty, body.Element, body.Container, index, item, id, PropCode::Text);
    return AS_ItemUpdate{};
  });
}

}  // namespace ombrelin
