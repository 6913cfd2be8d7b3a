/*
 * Rewrites one property in place, from vCard 2.1 to 3.0 or back. Each entry point picks a helper
 * by the property's name, ignoring case, and the helper replaces the attributes from a table or a
 * short token list. SetTypes carries the quoted-printable parameters across such a replacement. A
 * last step then runs whatever the name: bare types are named on the way up, and the value is
 * encoded on the way down.
 */
#include "formats/vdata/vcard_versions.h"

#include <initializer_list>
#include <string>
#include <vector>

#include "formats/vdata/content_lines.h"
#include "formats/vdata/property_encoding.h"
#include "foundation/quoted_printable.h"
#include "foundation/strings.h"

namespace ombrelin {
namespace {

constexpr std::string_view kQuotedPrintable = "ENCODING=QUOTED-PRINTABLE";
constexpr size_t kNoteLineLength = 76;

/// From the whole 2.1 attribute text of an EMAIL to its type.
constexpr Replacement kEmailUpgrades[] = {
    {"HOME", "HOME"},   {"HOME;INTERNET", "HOME"},   {"TLX", "TLX"},   {"OTHER;TLX", "TLX"},
    {"OTHER", "OTHER"}, {"OTHER;INTERNET", "OTHER"}, {"WORK", "WORK"}, {"WORK;INTERNET", "WORK"},
};

/// The first of these in a TEL's 2.1 attributes gives its types.
constexpr std::string_view kTelephoneUpgrades[] = {
    "CELL;VOICE", "HOME;VOICE", "WORK;VOICE", "HOME;FAX", "WORK;FAX",  "OTHER", "MAIN",     "CELL",
    "IPHONE",     "CAR",        "ISDN",       "TTYTDD",   "ASSISTANT", "RADIO", "CALLBACK", "PAGER",
};

// Type is searched for in the 3.0 types; Voice or Fax is then the complete 2.1 type text.
struct TelephoneDowngrade {
  std::string_view Type;
  std::string_view Voice;
  std::string_view Fax;
};

// Rows are tried from the top, so a place wins over FAX: "TYPE=WORK;TYPE=FAX" stops at the first
// row and gives "WORK;FAX". The last row serves a fax that names no other listed type.
constexpr TelephoneDowngrade kTelephoneDowngrades[] = {
    {"TYPE=WORK", "WORK", "WORK;FAX"},    {"TYPE=HOME", "HOME", "HOME;FAX"},
    {"TYPE=MAIN", "MAIN", "MAIN;FAX"},    {"TYPE=SCHOOL", "MAIN", "SCHOOL;FAX"},
    {"TYPE=OTHER", "OTHER", "OTHER;FAX"}, {"TYPE=CELL", "CELL", "CELL"},
    {"TYPE=CAR", "CAR", "CAR"},           {"TYPE=FAX", "WORK;FAX", "WORK;FAX"},
};

bool IsEncoded(const VDataProperty& property) { return ContainsNoCase(property.GetAttributes(), "QUOTED-PRINTABLE"); }

/// Replaces the attributes, keeping those that are needed to decode the value.
void SetTypes(VDataProperty& property, std::string_view types) {
  // Both facts are read before SetAttributes overwrites the text that holds them. For types
  // "TYPE=HOME", the attributes "HOME;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8" become
  // "TYPE=HOME;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8".
  const bool encoded = IsEncoded(property);
  const std::string charset(GetVALAttribute(property.GetAttributes(), "CHARSET=").value_or(""));
  property.SetAttributes(std::string(types));
  if (!encoded) return;
  property.AddAttribute(kQuotedPrintable);
  if (!charset.empty()) property.AddAttribute(Concat("CHARSET=", charset));
}

/// The first token that the attributes contain becomes the only type.
void SetTypeAttribute(VDataProperty& property, std::initializer_list<std::string_view> tokens) {
  // The callers' order is the priority: an ADR with both HOME and WORK becomes "TYPE=WORK", a
  // LABEL "TYPE=HOME". Without a match the attributes stay unchanged.
  for (const std::string_view token : tokens) {
    if (ContainsNoCase(property.GetAttributes(), token)) return SetTypes(property, Concat("TYPE=", token));
  }
}

void UpgradeEmail(VDataProperty& property) {
  // The whole text must match, so "PREF;INTERNET" passes through here untouched and is left to
  // NameBareTypes.
  for (const auto& [attributes, token] : kEmailUpgrades) {
    if (EqualsNoCase(property.GetAttributes(), attributes)) return SetTypeAttribute(property, {token});
  }
}

void UpgradeTelephone(VDataProperty& property) {
  if (property.GetAttributes().empty()) return property.SetAttributes("type=VOICE");
  // Pairs stand before single words, or "CELL;VOICE" would lose its second type. It becomes
  // "type=CELL;type=VOICE", while "VOICE;CELL" matches only the later "CELL" and becomes
  // "type=CELL".
  for (const std::string_view types : kTelephoneUpgrades) {
    if (!ContainsNoCase(property.GetAttributes(), types)) continue;
    return SetTypes(property, Concat("type=", StringReplaceAll(types, ";", ";type=")));
  }
}

void UpgradeSkypeName(VDataProperty& property) {
  property.SetName("IMPP");
  SetTypes(property, "X-SERVICE-TYPE=Skype");
  if (ContainsNoCase(property.GetValue(), "skype:")) return;
  // Blanks go and the scheme is put in front: "john doe" becomes "skype:johndoe".
  property.SetValue(Concat("skype:", RemoveCharacters(UnFoldValue(property.GetValue()), " ")));
}

/// One "TYPE=" for each type, and none for INTERNET.
std::string SeparateTypes(std::string_view attributes) {
  // "TYPE=HOME,INTERNET,PREF" becomes "TYPE=HOME;TYPE=INTERNET;TYPE=PREF", then
  // "TYPE=HOME;;TYPE=PREF", and ends as "TYPE=HOME;TYPE=PREF". An INTERNET at either end leaves a
  // stray ";" there.
  std::string types = StringReplaceAll(UnFoldValue(attributes), ",", ";TYPE=");
  types = StringReplaceAll(types, "TYPE=INTERNET", "", Case::Insensitive);
  return StringReplaceAll(types, ";;", ";");
}

void DowngradeEmail(VDataProperty& property, std::string_view types) {
  if (EqualsNoCase(types, "TYPE=PREF")) return;
  if (!property.GetGroup().empty()) return SetTypes(property, "INTERNET");
  // HOME is tested first and goes to the last line, even when WORK is present too:
  // "TYPE=HOME;TYPE=WORK" becomes "HOME;WORK".
  if (!ContainsNoCase(types, "TYPE=HOME")) {
    if (ContainsNoCase(types, "TYPE=WORK")) return SetTypes(property, "WORK;INTERNET");
    if (ContainsNoCase(types, "TYPE=OTHER")) return SetTypes(property, "OTHER;INTERNET");
  }
  // SetTypes is not needed here, since `types` still holds any encoding and charset. Trim drops
  // the ";" that a removed INTERNET leaves: ";TYPE=HOME" becomes "HOME".
  property.SetAttributes(std::string(Trim(StringReplaceAll(types, "TYPE=", "", Case::Insensitive), ";")));
}

void DowngradeTelephone(VDataProperty& property, std::string_view types) {
  const bool fax = ContainsNoCase(types, "TYPE=FAX");
  for (const TelephoneDowngrade& rule : kTelephoneDowngrades) {
    if (ContainsNoCase(types, rule.Type)) return SetTypes(property, fax ? rule.Fax : rule.Voice);
  }
}

void DowngradeAddress(VDataProperty& property) {
  for (const std::string_view type : {"HOME", "WORK", "SCHOOL"}) {
    if (ContainsNoCase(property.GetAttributes(), Concat("TYPE=", type))) return SetTypes(property, type);
  }
  // Only an address outside a group falls back to OTHER; one inside a group is left without a
  // type.
  SetTypes(property, property.GetGroup().empty() ? "OTHER" : "");
}

void DowngradeValue(VDataProperty& property) {
  // A value that is already quoted-printable must not be encoded a second time.
  if (IsEncoded(property)) return;
  // "\\" is listed so that its second backslash starts no escape.
  const std::string text =
      ReplaceMultipleStrings(UnFoldValue(property.GetValue()), {{"\xC2\xA0", " "}, {"\\\\", "\\\\"}, {"\\n", "\r\n"}});
  if (EqualsNoCase(property.GetName(), "NOTE")) {
    property.SetValue(Encode_QuotedPrintable(text, {.LineLength = kNoteLineLength, .EncodeLineBreaks = true}));
    property.AddAttribute("ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8");
    return;
  }
  // The encoder reports whether the text needs the parameter; without that need the attributes
  // gain nothing.
  QPEncodedText encoded = QPEncodeStructuredValue(text, QPForm::Bare);
  property.SetValue(std::move(encoded.Text));
  if (encoded.NeedsAttribute) property.AddAttribute(kQuotedPrintable);
}

// 3.0 has no bare parameters (RFC 2426): a 2.1 type of a typed property, such as the PREF and INTERNET of
// "EMAIL;PREF;INTERNET", is written as a TYPE. Encodings stay as they are: the value is re-encoded after the types.
void NameBareTypes(VDataProperty& property) {
  const std::string attributes = property.GetAttributes();
  if (attributes.empty() || !EqualsAnyNoCase(property.GetName(), {"EMAIL", "TEL", "ADR", "LABEL", "URL"})) return;
  std::vector<std::string> named;
  bool changed = false;
  // Parameters with "=" and the bare encoding names are copied unchanged, so
  // "PREF;QUOTED-PRINTABLE" becomes "TYPE=PREF;QUOTED-PRINTABLE".
  for (const std::string_view parameter : SplitDelimitedString(attributes, ';')) {
    const bool bare = !parameter.empty() && !Contains(parameter, "=") &&
                      !EqualsAnyNoCase(parameter, {"QUOTED-PRINTABLE", "BASE64", "8BIT", "7BIT"});
    named.push_back(bare ? Concat("TYPE=", parameter) : std::string(parameter));
    changed |= bare;
  }
  if (changed) property.SetAttributes(stringVectorJoin(named, ";"));
}

}  // namespace

void UpgradeVCardProperty(VDataProperty& property, VDataSection& card) {
  const std::string name = ToUpper(property.GetName());
  if (name == "EMAIL") {
    UpgradeEmail(property);
  } else if (name == "TEL") {
    UpgradeTelephone(property);
  } else if (name == "X-SKYPE") {
    UpgradeSkypeName(property);
  } else if (name == "ADR") {
    SetTypeAttribute(property, {"WORK", "HOME", "OTHER"});
  } else if (name == "URL") {
    SetTypeAttribute(property, {"WORK", "HOME"});
  } else if (name == "LABEL") {
    SetTypeAttribute(property, {"HOME", "WORK", "OTHER"});
  } else if (name == "ANNIVERSARY" && property.IsEnabled()) {
    // The shared group "item29" ties the date to its label. Both are appended to the card's child
    // list, so a caller must not be iterating over Children() during this call; `property` itself
    // does not move.
    card.AddProperty("X-ABDATE", property.GetValue(), {}, "item29");
    card.AddProperty("X-ABLabel", "Anniversary", {}, "item29");
  }
  NameBareTypes(property);
}

void DowngradeVCardProperty(VDataProperty& property) {
  const std::string name = ToUpper(property.GetName());
  // Taken before any helper changes the attributes.
  const std::string types = SeparateTypes(property.GetAttributes());
  if (name == "EMAIL") {
    DowngradeEmail(property, types);
  } else if (name == "TEL") {
    DowngradeTelephone(property, types);
  } else if (name == "ADR") {
    DowngradeAddress(property);
  } else if (name == "URL" && ContainsNoCase(types, "TYPE=WORK")) {
    SetTypes(property, "WORK");
  } else if (name == "X-MSN") {
    property.SetName("X-MS-IMADDRESS");
    SetTypes(property, "");
  }
  // Must follow the types: DowngradeEmail writes attributes from the earlier `types` text, which
  // would wipe out an encoding added before it.
  DowngradeValue(property);
}

}  // namespace ombrelin
