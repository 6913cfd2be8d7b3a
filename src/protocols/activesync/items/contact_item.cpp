#include "protocols/activesync/items/contact_item.h"

#include <algorithm>

#include "foundation/errors.h"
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
  /// A full change without the element clears the property.
  bool ClearedWhenAbsent = false;
  /// How it is written; the same as `Code` unless given.
  std::optional<PropCode> WriterCode{};
};

// In the order in which a device's elements are read.
constexpr ContactField kContactFields[] = {
    {"FirstName", "PR_GIVEN_NAME", PropCode::Text, true},
    {"MiddleName", "PR_MIDDLE_NAME", PropCode::Text, true},
    {"LastName", "PR_SURNAME", PropCode::Text, true},
    {"Email1Address", "PR_EMAIL_ADDRESS", PropCode::Address},
    {"Email2Address", "PR_BNP_Email2Address", PropCode::Address},
    {"Email3Address", "PR_BNP_Email3Address", PropCode::Address},
    {"Birthday", "PR_BIRTHDAY", PropCode::DelimitedTime},
    {"BusinessPhoneNumber", "PR_OFFICE_TELEPHONE_NUMBER"},
    {"AssistantName", "PR_ASSISTANT"},
    {"Department", "PR_DEPARTMENT_NAME"},
    {"BusinessFaxNumber", "PR_BUSINESS_FAX_NUMBER"},
    {"FileAs", "PR_DISPLAY_NAME", PropCode::Text, false, PropCode::HeaderValue},
    {"NickName", "PR_NICKNAME"},
    {"HomePhoneNumber", "PR_HOME_TELEPHONE_NUMBER"},
    {"MobilePhoneNumber", "PR_CELLULAR_TELEPHONE_NUMBER"},
    {"CompanyName", "PR_COMPANY_NAME"},
    {"PagerNumber", "PR_PAGER_TELEPHONE_NUMBER"},
    {"Title", "PR_DISPLAY_NAME_PREFIX"},
    {"IMAddress", "PR_MSMESSENGER"},
    {"Picture", "PR_ATTACHMENT_CONTACTPHOTO", PropCode::Text, false, PropCode::Picture},
    {"Webpage", "PR_BUSINESS_HOME_PAGE"},
    {"JobTitle", "PR_TITLE"},
    {"Anniversary", "PR_ANNIVERSARY", PropCode::DelimitedTime},
    {"Spouse", "PR_SPOUSE"},
    {"BusinessCountry", "PR_COUNTRY", PropCode::Text, true},
    {"BusinessCity", "PR_LOCALITY", PropCode::Text, true},
    {"BusinessPostalCode", "PR_POSTAL_CODE", PropCode::Text, true},
    {"BusinessState", "PR_STATE_OR_PROVINCE", PropCode::Text, true},
    {"BusinessStreet", "PR_STREET_ADDRESS", PropCode::Text, true},
    {"OtherCity", "PR_OTHER_LOCALITY", PropCode::Text, true},
    {"OtherCountry", "PR_OTHER_COUNTRY", PropCode::Text, true},
    {"OtherPostalCode", "PR_OTHER_POSTAL_CODE", PropCode::Text, true},
    {"OtherState", "PR_OTHER_STATE_OR_PROVINCE", PropCode::Text, true},
    {"OtherStreet", "PR_OTHER_STREET_ADDRESS", PropCode::Text, true},
    {"HomeAddressCity", "PR_HOME_LOCALITY", PropCode::Text, true},
    {"HomeAddressCountry", "PR_HOME_COUNTRY", PropCode::Text, true},
    {"HomeAddressPostalCode", "PR_HOME_POSTAL_CODE", PropCode::Text, true},
    {"HomeAddressState", "PR_HOME_STATE_OR_PROVINCE", PropCode::Text, true},
    {"HomeAddressStreet", "PR_HOME_STREET_ADDRESS", PropCode::Text, true},
};

constexpr std::string_view kNoteProperty = "PR_NOTE";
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
      AS_WriteProp(data.Xml, *item, field.Property, tag, field.WriterCode.value_or(field.Code));
    }
    return data;
  });
}

std::optional<AS_ItemUpdate> AS_SetContactProperties(STOREINDEXTYPE& index, IndexItem& item, XmlNode data,
                                                     UpdateMode mode, std::string_view /*device_type*/) {
  return Reported([&]() -> std::optional<AS_ItemUpdate> {
    if (!data) return std::nullopt;
    const std::string id = item.Id();
    for (const ContactField& field : kContactFields) {
      const bool cleared = mode == UpdateMode::Full && field.ClearedWhenAbsent;
      AS_SetProp(field.Property, field.Element, data, index, item, id, field.Code,
                 cleared ? std::optional<std::string_view>("") : std::nullopt);
    }
    const PlainBodyText body = AS_FindPlainBody(data);
    AS_SetProp(kNoteProperty, body.Element, body.Container, index, item, id, PropCode::Text);
    return AS_ItemUpdate{};
  });
}

}  // namespace ombrelin
