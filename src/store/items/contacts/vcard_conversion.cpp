/*
 * Reads an uploaded vCard into a contact's properties, and builds a short card from such
 * properties. Reading finds the VCARD section, turns version 3.0 into 2.1 so that one set of rules
 * serves both, then chooses a line for each property and stores its decoded text. The tables below
 * hold the choices for plain texts and addresses; names, dates, postal addresses, photo and
 * organisation have functions of their own. A property without a line is still set, to empty text
 * or the no-date value, so that nothing of an earlier card stays behind.
 */
#include "store/items/contacts/vcard_conversion.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "formats/vdata/reformat.h"
#include "foundation/dates.h"
#include "foundation/encoded_words.h"
#include "foundation/strings.h"
#include "foundation/url_coding.h"
#include "platform/process.h"
#include "store/items/contacts/vcard_fields.h"
#include "store/items/item_values.h"

namespace ombrelin {
namespace {

constexpr size_t kPhotoLineWidth = 72;

/// Selects the first line of that name (see VCALPropertyFinder) with every wanted type and no excluded one.
struct VCardSource {
  // An empty name ends the list of sources, so used entries must come first.
  std::string_view Name{};
  // An empty entry, here or in Excluded, sets no condition. Types are written in capitals because
  // HasType compares them with capitalised attributes.
  std::array<std::string_view, 2> Wanted{};
  std::array<std::string_view, 2> Excluded{};
};

/// The first source that selects a line wins.
using VCardSources = std::array<VCardSource, 5>;

struct VCardText {
  std::string_view Property;
  VCardSources Sources;
};

// Within a row the order of sources is the order of preference. The home number, for example,
// first looks for a HOME line that is neither CELL nor FAX; only when there is none does the
// second source let a home fax fill the place.
constexpr VCardText kTextProperties[] = {
    {"PR_NICKNAME", {{{"NICKNAME"}, {"X-EPOCSECONDNAME"}}}},
    {"PR_NICKNAME_X", {{{"X-EPOCSECONDNAME"}, {"X-X-EPOCSECONDNAME"}}}},
    {"PR_SPOUSE", {{{"X-SPOUSE"}}}},
    {"PR_HOME_TELEPHONE_NUMBER", {{{"TEL;", {"HOME"}, {"CELL", "FAX"}}, {"TEL;", {"HOME"}, {"CELL"}}}}},
    {"PR_OFFICE_TELEPHONE_NUMBER", {{{"TEL;", {"WORK", "VOICE"}, {"CELL"}}, {"TEL;WORK:"}}}},
    {"PR_CELLULAR_TELEPHONE_NUMBER", {{{"TEL;", {"CELL"}, {"HOME"}}}}},
    {"PR_BUSINESS_FAX_NUMBER", {{{"TEL;", {"WORK", "FAX"}}, {"TEL;", {"FAX"}}}}},
    {"PR_PAGER_TELEPHONE_NUMBER", {{{"TEL;PAGER"}, {"TEL;", {"PAGER"}}}}},
    {"PR_BUSINESS_HOME_PAGE", {{{"URL;WORK"}, {"URL:"}}}},
    {"PR_MSMESSENGER", {{{"X-MS-IMADDRESS"}, {"IM;TYPE-MSMESSENGER"}}}},
    {"PR_TITLE", {{{"TITLE"}}}},
    {"PR_REVISION", {{{"REV"}}}},
    {"PR_ASSISTANT", {{{"AGENT"}, {"X-ASSISTANT"}}}},
    {"PR_NOTE", {{{"NOTE"}}}},
};

/// The store's three addresses, in the order of their places.
constexpr VCardText kEmailAddresses[] = {
    {"PR_EMAIL_ADDRESS", {{{"EMAIL;PREF"}, {"EMAIL;INTERNET"}, {"EMAIL;", {}, {"WORK", "OTHER"}}, {"EMAIL:"}}}},
    {"PR_BNP_Email2Address", {{{"EMAIL;WORK;INTERNET"}}}},
    {"PR_BNP_Email3Address", {{{"EMAIL;OTHER;INTERNET"}}}},
};

// Compares whole types, whichever way they are written: `TYPE=Home,Voice` becomes ";HOME;VOICE;",
// which contains ";VOICE;" but would not match a type that is only part of a word.
bool HasType(const VContentLine& line, std::string_view type) {
  const std::string types = ReplaceMultipleStrings(ToUpper(line.Attributes), {{"TYPE=", ""}, {",", ";"}, {"\"", ""}});
  return Contains(Concat(";", types, ";"), Concat(";", type, ";"));
}

/// Lines in `taken` are passed over.
const VContentLine* GetVItem(const VCALPropertyFinder& card, const VCardSources& sources,
                             std::span<const VContentLine* const> taken = {}) {
  for (const VCardSource& source : sources) {
    if (source.Name.empty()) break;
    for (const VContentLine* line : card.FindVCALProperties(source.Name)) {
      // Entries of `taken` may be null, for places still free; they match no line.
      if (std::ranges::find(taken, line) != taken.end()) continue;
      const auto has = [&](std::string_view type) { return !type.empty() && HasType(*line, type); };
      const auto lacks = [&](std::string_view type) { return !type.empty() && !HasType(*line, type); };
      if (std::ranges::none_of(source.Wanted, lacks) && std::ranges::none_of(source.Excluded, has)) return line;
    }
  }
  return nullptr;
}

// No line gives empty text, which lets callers clear a property without a test of their own.
std::string TextOf(const VContentLine* line) { return line ? GetVCardText(*line) : std::string(); }

/// At least `count` fields.
std::vector<std::string> FieldsOf(const VContentLine* line, size_t count) {
  std::vector<std::string> fields = line ? GetVCardFields(*line) : std::vector<std::string>();
  // Pads a short value so that callers can index up to `count`: "Doe;Jane" with a count of 5 gets
  // three empty fields. Surplus fields are kept, never cut.
  fields.resize(std::max(count, fields.size()));
  return fields;
}

// Text goes to the store encoded, so plain text from the card must come through here and not be
// set directly.
void SetText(IndexItem& item, std::string_view property, std::string_view text) {
  StoreItem_SetProperty(item, property, QPEncodeBufferToString(text));
}

// The order of kParts is that of the fields of N. The display name is FN when the card has one;
// otherwise it is joined as given, middle, surname.
void VCARD_SetNameProps(IndexItem& item, const VCALPropertyFinder& card) {
  constexpr std::array kParts = {"PR_SURNAME", "PR_GIVEN_NAME", "PR_MIDDLE_NAME", "PR_DISPLAY_NAME_PREFIX",
                                 "PR_DISPLAY_NAME_SUFFIX"};
  const auto parts = FieldsOf(card.FindVCALProperty("N"), kParts.size());
  for (size_t i = 0; i < kParts.size(); ++i) SetText(item, kParts[i], parts[i]);

  std::vector<std::string> full_name = {parts[1], parts[2], parts[0]};
  // Without this an absent middle name would leave two spaces: "Doe;Jane" has to become "Jane
  // Doe".
  std::erase(full_name, "");
  const std::string given = TextOf(card.FindVCALProperty("FN"));
  SetText(item, "PR_DISPLAY_NAME", given.empty() ? stringVectorJoin(full_name, " ") : given);
}

// A missing or unreadable date is stored as the no-date value, which replaces an earlier date.
void VCARD_SetDateProp(IndexItem& item, std::string_view property, const VContentLine* line) {
  StoreItem_SetProperty(item, property,
                        ConvertVCALTimetoFILETIME(TextOf(line)).value_or(UnixTimeToFileTime(kNoDateUnixTime)));
}

void SetAddressProperties(IndexItem& item, const VCALPropertyFinder& card, std::string_view type,
                          std::string_view prefix) {
  constexpr std::array kParts = {"STREET_ADDRESS", "LOCALITY", "STATE_OR_PROVINCE", "POSTAL_CODE", "COUNTRY"};
  constexpr size_t kFirstPart = 2;  // the post office box and the extended address are not kept
  // A line of the type without PREF is preferred; one with PREF serves only when there is no
  // other.
  const VContentLine* line = GetVItem(card, {{{"ADR;", {type}, {"PREF"}}, {"ADR;", {type}}}});
  const auto parts = FieldsOf(line, kFirstPart + kParts.size());
  // With the prefix "PR_HOME_", field 2 goes to PR_HOME_STREET_ADDRESS and field 6 to
  // PR_HOME_COUNTRY.
  for (size_t i = 0; i < kParts.size(); ++i) SetText(item, Concat(prefix, kParts[i]), parts[kFirstPart + i]);
}

/// Each address line of the card fills one place at most: first those that the sources choose, then the lines left
/// over take the free places in order, so that two addresses without a type stay two, and one stays one.
void SetEmailAddresses(IndexItem& item, const VCALPropertyFinder& card) {
  std::array<const VContentLine*, std::size(kEmailAddresses)> chosen{};
  for (size_t place = 0; place < chosen.size(); ++place) {
    // Passing the places filled so far keeps a line that one place has chosen from being chosen by
    // the next.
    chosen[place] = GetVItem(card, kEmailAddresses[place].Sources, chosen);
  }
  // For two plain EMAIL lines the first address ends up in place 0; the second matches no source
  // of places 1 and 2, so this loop puts it in place 1. Place 2 stays null and is cleared below.
  for (const VContentLine* line : card.FindVCALProperties("EMAIL")) {
    const auto free = std::ranges::find(chosen, nullptr);
    if (free == chosen.end()) break;
    if (std::ranges::find(chosen, line) == chosen.end() && !TextOf(line).empty()) *free = line;
  }
  for (size_t place = 0; place < chosen.size(); ++place) {
    SetText(item, kEmailAddresses[place].Property, TextOf(chosen[place]));
  }
}

/// A photo that is a link, or in an unknown encoding, leaves the stored one.
void SetPhoto(IndexItem& item, const VContentLine* line) {
  const std::string data = line ? RemoveCharacters(line->Value, kWhiteSpace) : std::string();
  // No data, as when the card has no photo, clears the stored one. Data without a base64 encoding,
  // such as a link, skips the set.
  if (data.empty() || EqualsAnyNoCase(GetVALAttribute(line->Attributes, "ENCODING=").value_or(""), {"BASE64", "B"})) {
    StoreItem_SetProperty(item, "PR_ATTACHMENT_CONTACTPHOTO", GetWrappedVCARDValue(data, {.Width = kPhotoLineWidth}));
  }
}

void GetStoreItemFromVCARDV2(IndexItem& item, std::string_view text) {
  const VCALPropertyFinder card(text);
  VCARD_SetNameProps(item, card);
  for (const auto& [property, sources] : kTextProperties) SetText(item, property, TextOf(GetVItem(card, sources)));
  SetEmailAddresses(item, card);
  VCARD_SetDateProp(item, "PR_BIRTHDAY", card.FindVCALProperty("BDAY"));
  VCARD_SetDateProp(item, "PR_ANNIVERSARY", card.FindVCALProperty("X-ANNIVERSARY"));
  SetAddressProperties(item, card, "HOME", "PR_HOME_");
  SetAddressProperties(item, card, "WORK", "PR_");
  SetAddressProperties(item, card, "OTHER", "PR_OTHER_");
  SetPhoto(item, card.FindVCALProperty("PHOTO"));

  // The first field is the company and the second the department; further units are dropped.
  const auto organisation = FieldsOf(card.FindVCALProperty("ORG"), 2);
  SetText(item, "PR_COMPANY_NAME", organisation[0]);
  SetText(item, "PR_DEPARTMENT_NAME", organisation[1]);
}

}  // namespace

// The result is that of the last step, setting the UID, once a card has been found.
bool SetStoreItemPropsFromVCARD(IndexItem& item, std::string_view text) {
  const auto card = FindVSection(text, "VCARD");
  if (!card) {
    WriteStandardOutput("BEGIN:VCARD section not found\r\n");
    return false;
  }
  const bool is_version_3 = getVCALString(card->Inner, "VERSION") == "3.0";
  const std::string converted = is_version_3 ? ReformatVData(card->Whole, 2.1) : std::string();
  // When the conversion yields nothing, the card is read as it stands.
  GetStoreItemFromVCARDV2(item, converted.empty() ? card->Inner : converted);
  // The UID comes from the card as uploaded, not from the converted text, so it equals what
  // GetContactUIDFromVCARD gives for that card.
  return StoreItem_SetProperty(item, "PR_CONTACTUID", GetContactUIDFromVCARD(card->Inner));
}

std::string GetContactUIDFromVCARD(std::string_view text) {
  // Line breaks are stripped after decoding, so that those written as %0D%0A go too.
  return StripLineBreaks(DecodeURLHexChars(getVCALString(text, "UID")));
}

std::string GenerateVCARDFromStoreItemProps(const IndexItem& item) {
  // A missing property becomes an empty field while its separator stays, so the others keep their
  // places: a surname alone gives "N:Doe;;;;".
  const auto text = [&](std::string_view name) { return StoreItem_GetText(item, name).value_or(""); };
  return Concat("BEGIN:VCARD\r\nVERSION:2.1\r\nN:", text("PR_SURNAME"), ";", text("PR_GIVEN_NAME"), ";",
                text("PR_MIDDLE_NAME"), ";", text("PR_DISPLAY_NAME_PREFIX"), ";", text("PR_GENERATION"),
                "\r\nNICKNAME:", text("PR_NICKNAME"), "\r\nEMAIL;PREF;INTERNET:", text("PR_EMAIL_ADDRESS"),
                "\r\nEND:VCARD\r\n");
}

}  // namespace ombrelin
