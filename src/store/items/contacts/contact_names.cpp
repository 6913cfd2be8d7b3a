/*
 * Translates names in three directions: from property names to their place in a contact, from
 * vCard lines to row names, and from row names back to vCard lines. One table serves property
 * access and also decides which lines of a card may enter the row; a second sorts typed lines such
 * as phones and addresses by their parameters. The two vCard directions must agree, since a value
 * written under a name that reads back differently would change its place or vanish at the next
 * load.
 */
#include "store/items/contacts/contact_names.h"

#include <algorithm>

#include "foundation/strings.h"
#include "store/index/item_properties.h"

namespace ombrelin {
namespace {

using enum PropertyType;

// The position counts from 1 within a ";" list; a value that is no list keeps the default.
constexpr TQ_PROPMAP Field(std::string_view row_name, int position = 1) {
  return {row_name, LongText, LongText, PropertyLocation::Row, position};
}

// The value type tells whether the property is passed quoted-printable (StoredText) or plain; both
// note entries reach the same NOTE line.
constexpr TQ_PROPMAP InFile(std::string_view store_name, PropertyType value_type = LongText) {
  return {store_name, value_type, LongText, PropertyLocation::File};
}

// Several properties may share one row name, so setting PR_SUBJECT also changes PR_DISPLAY_NAME:
// both are FN. The table is also the list of what a load accepts: a row name without an entry here
// is dropped when a card is read, even if a save wrote it.
constexpr NamedProperty kContactProperties[] = {
    {"TQ_MODIFIED_DATE", {"MODIFIEDDATE", Integer, LongText}},
    {"PR_SENSITIVITY", {"SENSITIVITY", Integer, LongText}},
    {"PR_COMPANY_NAME", Field("ORG", 1)},
    {"PR_DEPARTMENT_NAME", Field("ORG", 2)},
    {"PR_GROUP_NAME", Field("NAME")},
    {"PR_EMAIL_ADDRESS", Field("EMAIL_PREF_INTERNET")},
    {"PR_BNP_Email1Address", Field("EMAIL_PREF_INTERNET")},
    {"PR_BNP_Email2Address", Field("EMAIL_WORK_INTERNET")},
    {"PR_BNP_Email3Address", Field("EMAIL_OTHER_INTERNET")},
    {"PR_BNP_Email1DisplayName", Field("EMAIL1NAME")},
    {"PR_BNP_Email2DisplayName", Field("EMAIL2NAME")},
    {"PR_BNP_Email3DisplayName", Field("EMAIL3NAME")},
    {"PR_DISPLAY_NAME", Field("FN")},
    {"PR_BNP_FileAs", Field("SORT-STRING")},
    {"PR_NORMALIZED_SUBJECT", Field("FN")},
    {"PR_SUBJECT", Field("FN")},
    {"PR_NICKNAME", Field("NICKNAME")},
    {"PR_NICKNAME_X", Field("X-EPOCSECONDNAME")},
    {"PR_SURNAME", Field("N", 1)},
    {"PR_GIVEN_NAME", Field("N", 2)},
    {"PR_MIDDLE_NAME", Field("N", 3)},
    {"PR_DISPLAY_NAME_PREFIX", Field("N", 4)},
    {"PR_DISPLAY_NAME_SUFFIX", Field("N", 5)},
    {"PR_GENERATION", Field("N", 5)},
    {"PR_TITLE", Field("TITLE")},
    {"PR_NOTE_UNICODE", InFile("NOTE", StoredText)},
    {"PR_NOTE", InFile("NOTE")},
    {"PR_BNP_VCARD", InFile("VCARD")},
    {"PR_BNP_VCARD_UNICODE", InFile("VCARD")},
    {"PR_BNP_VCARD_ASCII", InFile("VCARD")},
    {"PR_ATTACHMENT_CONTACTPHOTO", InFile("PHOTO")},
    {"PR_CELLULAR_TELEPHONE_NUMBER", Field("TEL_CELL_VOICE")},
    {"PR_HOME_TELEPHONE_NUMBER", Field("TEL_HOME_VOICE")},
    {"PR_OFFICE_TELEPHONE_NUMBER", Field("TEL_WORK_VOICE")},
    {"PR_PAGER_TELEPHONE_NUMBER", Field("TEL_PAGER_VOICE")},
    {"PR_BUSINESS_FAX_NUMBER", Field("TEL_WORK_FAX")},
    {"PR_STREET_ADDRESS", Field("ADR_WORK", 3)},
    {"PR_LOCALITY", Field("ADR_WORK", 4)},
    {"PR_STATE_OR_PROVINCE", Field("ADR_WORK", 5)},
    {"PR_POSTAL_CODE", Field("ADR_WORK", 6)},
    {"PR_COUNTRY", Field("ADR_WORK", 7)},
    {"PR_OTHER_STREET_ADDRESS", Field("ADR_OTHER", 3)},
    {"PR_OTHER_LOCALITY", Field("ADR_OTHER", 4)},
    {"PR_OTHER_STATE_OR_PROVINCE", Field("ADR_OTHER", 5)},
    {"PR_OTHER_POSTAL_CODE", Field("ADR_OTHER", 6)},
    {"PR_OTHER_COUNTRY", Field("ADR_OTHER", 7)},
    {"PR_HOME_STREET_ADDRESS", Field("ADR_HOME", 3)},
    {"PR_HOME_LOCALITY", Field("ADR_HOME", 4)},
    {"PR_HOME_STATE_OR_PROVINCE", Field("ADR_HOME", 5)},
    {"PR_HOME_POSTAL_CODE", Field("ADR_HOME", 6)},
    {"PR_HOME_COUNTRY", Field("ADR_HOME", 7)},
    {"PR_BUSINESS_HOME_PAGE", Field("URL_WORK")},
    {"PR_BIRTHDAY", {"BDAY", Time, DateText}},
    {"PR_ANNIVERSARY", {"ANNIVERSARY", Time, DateText}},
    {"PR_ASSISTANT", Field("AGENT")},
    {"PR_SPOUSE", Field("SPOUSE")},
    {"PR_MSMESSENGER", Field("IM_TYPE-MSMESSENGER")},
    {"PR_YAHOOMESSENGER", Field("IM_TYPE-YAHOOMESSENGER")},
    {"PR_AIM", Field("IM_TYPE-AIM")},
    {"PR_ICQ", Field("IM_TYPE-ICQ")},
    {"PR_FTMESSAGER", Field("IM_TYPE-FTMESSAGER")},
    {"PR_ODIGO", Field("IM_TYPE-ODIGO")},
    {"PR_POWWOW", Field("IM_TYPE-POWWOW")},
    {"PR_REVISION", Field("REV")},
    {"PR_CONTACTUID", Field("CONTACTUID")},
};

/// A line belongs to the first entry that has its name and whose tokens all occur in its parameters.
struct TypedLine {
  std::string_view Name;
  std::string_view RowName;
  // An empty token asks for nothing, so an entry without tokens takes whatever line of its name is
  // left.
  std::string_view Token{};
  std::string_view SecondToken{};
};

// The order decides, so narrower entries stand before wider ones. "TEL;WORK;FAX" passes CELL and
// HOME and stops at the WORK and FAX pair; if the plain WORK entry came first, it would become a
// voice number. The entry without tokens must be the last of its name, or those after it would
// never be reached.
constexpr TypedLine kTypedLines[] = {
    {"TEL", "TEL_CELL_VOICE", "CELL"},
    {"TEL", "TEL_HOME_VOICE", "HOME"},
    {"TEL", "TEL_WORK_FAX", "WORK", "FAX"},
    {"TEL", "TEL_WORK_VOICE", "WORK"},
    {"TEL", "TEL_PAGER_VOICE", "PAGER"},
    {"TEL", "TEL_WORK_FAX", "FAX"},
    {"TEL", "TEL_WORK_VOICE"},
    {"ADR", "ADR_HOME", "HOME"},
    {"ADR", "ADR_WORK", "WORK"},
    {"ADR", "ADR_OTHER", "OTHER"},
    {"ADR", "ADR_WORK"},
    {"IM", "IM_TYPE-YAHOOMESSENGER", "YAHOOMESSENGER"},
    {"IM", "IM_TYPE-AIM", "AIM"},
    {"IM", "IM_TYPE-ICQ", "ICQ"},
    {"IM", "IM_TYPE-FTMESSAGER", "FTMESSAGER"},
    {"IM", "IM_TYPE-ODIGO", "ODIGO"},
    {"IM", "IM_TYPE-POWWOW", "POWWOW"},
    {"IM", "IM_TYPE-MSMESSENGER"},
    {"EMAIL", "EMAIL_WORK_INTERNET", "WORK"},
    {"EMAIL", "EMAIL_PREF_INTERNET", "HOME"},
    {"EMAIL", "EMAIL_OTHER_INTERNET", "OTHER"},
    {"EMAIL", "EMAIL_PREF_INTERNET"},
    {"URL", "URL_WORK"},
    {"UID", "CONTACTUID"},
};

// Names that may stand in a card without "X-". A row name whose first part is missing here is
// written as an extension.
bool IsVCardPropertyName(std::string_view name) {
  return EqualsAnyNoCase(name, {"ADR",   "AGENT",   "BDAY",  "BEGIN", "CATEGORIES",  "EMAIL", "END",     "FN",
                                "GEO",   "KEY",     "LABEL", "LOGO",  "MAILER",      "N",     "NOTE",    "ORG",
                                "PHOTO", "PROFILE", "REV",   "ROLE",  "SORT-STRING", "SOUND", "SOURCE",  "TEL",
                                "TITLE", "TZ",      "UID",   "URL",   "VERSION",     "IM",    "NICKNAME"});
}

}  // namespace

std::optional<TQ_PROPMAP> MAPIPropNameToVCFPropName(std::string_view name) {
  return FindPropertyMapping(kContactProperties, name);
}

std::string VCardNameToIndexName(std::string_view name, std::string_view attributes) {
  // Tokens are found anywhere in the parameters and in either case, so "TYPE=work" and a bare
  // "WORK" both match. The line's name, by contrast, is compared exactly and has to be in
  // capitals.
  const auto has = [&](std::string_view token) { return token.empty() || ContainsNoCase(attributes, token); };
  for (const TypedLine& line : kTypedLines) {
    if (line.Name == name && has(line.Token) && has(line.SecondToken)) return std::string(line.RowName);
  }
  // Undoes the "X-" that IndexNameToVCardName adds, but only where the rest is a known row name:
  // "X-SPOUSE" becomes "SPOUSE". "X-EPOCSECONDNAME" stays whole when a client sends it, because
  // "EPOCSECONDNAME" is no row name, while the "X-X-EPOCSECONDNAME" of a save loses one prefix and
  // comes to the same row name.
  if (name.starts_with("X-") && IsContactIndexPropertyName(name.substr(2))) name.remove_prefix(2);
  return ReplaceMultipleStrings(name, {{";", "_"}, {"=", "-"}});
}

std::string IndexNameToVCardName(std::string_view row_name) {
  // The parts of a row name become parameters: "TEL_WORK_FAX" is written as "TEL;WORK;FAX", whose
  // tokens lead back to the same row name on loading.
  std::string name = ReplaceMultipleStrings(row_name, {{"_", ";"}, {"=", "-"}});
  const std::string_view first = TerminateAtChar(name, ';');
  // The row keeps the card's UID under another name, because "UID" in a row is one of the index's
  // own properties and is never written out.
  if (first == "CONTACTUID") return "UID";
  // An extension carries only the part before the first ";", without parameters: "EMAIL1NAME"
  // becomes "X-EMAIL1NAME".
  return IsVCardPropertyName(first) ? name : Concat("X-", first);
}

// Never the id or the stamp: a card must not choose its own.
bool IsContactIndexPropertyName(std::string_view row_name) {
  // Entries placed in the file do not count, which keeps the note, the photo and the whole card
  // out of the row.
  return row_name != "MODIFIEDDATE" && std::ranges::any_of(kContactProperties, [&](const NamedProperty& property) {
           return property.Map.StoreName == row_name && property.Map.Location == PropertyLocation::Row;
         });
}

bool IsIndexOnlyContactProperty(std::string_view row_name) {
  // What the index keeps for itself is held back from the card, in either case of letters and with
  // whatever begins with "TQ_".
  return EqualsAnyNoCase(row_name, {"ID", "UID", "FLAGSTATUS", "READ", "SEQ", "IDX", "ATTACHMENTS", "SIZE", "STATE",
                                    "IMPORTANCE", "MODIFIEDDATE"}) ||
         StartsWithNoCase(row_name, "TQ_");
}

// These values are lists joined by ";". A row name that the property table uses with a position
// above 1 has to be covered here; otherwise setting one field would discard the others, and
// reading it would return the whole list.
bool IsStructuredContactProperty(std::string_view row_name) {
  return row_name == "N" || row_name == "ORG" || row_name.starts_with("ADR_");
}

}  // namespace ombrelin
