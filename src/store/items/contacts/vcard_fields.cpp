/*
 * Turns a vCard line's raw value into plain text, whole or field by field: the value is unfolded
 * first, then decoded by its attributes, either as quoted-printable or by backslash escapes.
 */
#include "store/items/contacts/vcard_fields.h"

#include "formats/vdata/property_encoding.h"
#include "foundation/strings.h"

namespace ombrelin {
namespace {

std::string DecodeVCardText(std::string_view text, std::string_view attributes) {
  // Quoted-printable has real line breaks, so there "\n" is no escape.
  if (IsQuotedPrintableProperty(attributes)) return UnescapeVCardText(DecodeQuotedPrintableValue(text, attributes));
  return ReplaceMultipleStrings(text, {{"\\\\", "\\"}, {"\\;", ";"}, {"\\,", ","}, {"\\n", "\r\n"}, {"\\N", "\r\n"}});
}

}  // namespace

std::string GetVCardText(const VContentLine& line) { return DecodeVCardText(JoinVValue(line), line.Attributes); }

std::vector<std::string> GetVCardFields(const VContentLine& line) {
  const std::string joined = JoinVValue(line);
  const std::string_view value = joined;
  std::vector<std::string> fields;
  size_t begin = 0;
  // Splits before decoding, so that a ";" which decoding brings out separates nothing:
  // "Smith\;Co;Sales" gives "Smith;Co" and "Sales".
  for (size_t at = 0; at < value.size(); ++at) {
    if (value[at] == '\\') {
      ++at;
    } else if (value[at] == ';') {
      fields.push_back(DecodeVCardText(value.substr(begin, at - begin), line.Attributes));
      begin = at + 1;
    }
  }
  // The rest is always a field, so even an empty value gives one.
  fields.push_back(DecodeVCardText(value.substr(begin), line.Attributes));
  return fields;
}

// "item1.EMAIL" gives "EMAIL". Without a dot, rfind's npos plus 1 is 0, and the whole name stays.
std::string_view GetVCardLineName(const VContentLine& line) { return line.Name.substr(line.Name.rfind('.') + 1); }

}  // namespace ombrelin
