/*
 * Converts property values between encodings, in place for a parsed property through
 * ReformatProperty, or as new text through the QPEncode functions, which also report whether the
 * line needs an encoding attribute. Structured values are taken apart at their semicolons,
 * converted piece by piece and joined again, so that the separators themselves stay unencoded.
 * Decoding needs the CHARSET parameter, so attributes may be stripped only after the value has
 * been decoded.
 */
#include "formats/vdata/property_encoding.h"

#include <vector>

#include "formats/vdata/content_lines.h"
#include "foundation/base64.h"
#include "foundation/charsets.h"
#include "foundation/encoded_words.h"
#include "foundation/quoted_printable.h"
#include "foundation/strings.h"
#include "foundation/xml_text.h"

namespace ombrelin {
namespace {

constexpr std::string_view kWordStart = "=?UTF-8?Q?";
constexpr std::string_view kWordEnd = "?=";
constexpr std::string_view kConversionError = "Conversion Error";

bool IsUtf8(std::string_view text) { return StringIsValidASCII(text) || UTF8_Validate(text).size() == text.size(); }

// Line feeds are escaped before folding, so the only real line breaks in the result are folds.
// Keeping the backslash with its next character stops a fold from splitting such an escape.
std::string AsFoldedLine(std::string_view text, double version, size_t width) {
  return GetWrappedVCARDValue(Prop_EscapeLineFeeds(text),
                              {.Width = width, .KeepWith = '\\', .BreakAt = ' ', .Indent = version >= 3.0});
}

/// The pieces between the semicolons that are neither escaped nor inside an encoded word.
std::vector<std::string_view> SplitComponents(std::string_view value) {
  // An encoded word is skipped only if some "?=" follows its opening. Without that check the
  // search below could return npos, and npos + 1 is 0, which would send the scan back to the
  // start.
  const size_t last_word_end = value.rfind(kWordEnd);
  std::vector<std::string_view> components;
  size_t begin = 0;
  for (size_t at = 0; at < value.size(); ++at) {
    const size_t word_text = at + kWordStart.size();
    if (value[at] == '\\') {
      ++at;
    } else if (StartsWithNoCase(value.substr(at), kWordStart) && last_word_end != npos && word_text <= last_word_end) {
      // Stops on the "=" of "?=", and the loop's own step then moves past it. So
      // "a\;b;=?UTF-8?Q?c;d?=" has two components, split at the second semicolon alone.
      at = value.find(kWordEnd, word_text) + 1;
    } else if (value[at] == ';') {
      components.push_back(value.substr(begin, at - begin));
      begin = at + 1;
    }
  }
  components.push_back(value.substr(begin));
  return components;
}

std::string ReencodeComponent(std::string_view component, VEncoding mode) {
  const bool has_words = Contains(component, "=?");
  // For quoted-printable output the words lose only their wrapping: their content is already
  // encoded, and a second pass would turn "=3B" into "=3D3B".
  const std::string text = has_words ? DecodeEncodedWords(component, {.Decode = mode != VEncoding::QuotedPrintable})
                                     : std::string(component);
  switch (mode) {
    case VEncoding::QuotedPrintable:
      // An escaped semicolon belongs to the text. As "=3B" it cannot be taken for one of the
      // separators that are added when the components are joined.
      return StringReplaceAll(has_words ? text : Encode_QuotedPrintableString(text), "\\;", "=3B");
    case VEncoding::Base64:
      return ToBase64(StringReplaceAll(text, "\\;", ";"));
    case VEncoding::Utf8:
      break;
  }
  return text;
}

void ReencodeWords(VDataProperty& property, std::string_view value, VEncoding mode, std::string_view charset,
                   double version) {
  std::vector<std::string> components;
  for (const std::string_view component : SplitComponents(value)) {
    components.push_back(ReencodeComponent(component, mode));
  }
  std::string text = stringVectorJoin(components, ";");

  switch (mode) {
    case VEncoding::QuotedPrintable:
      property.AddAttribute("ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8");
      break;
    case VEncoding::Base64:
      property.AddAttribute(charset.empty() ? "ENCODING=BASE64" : "ENCODING=BASE64;CHARSET=UTF-8");
      break;
    case VEncoding::Utf8:
      text = IsUtf8(text) ? AsFoldedLine(text, version, kMaxVLineWidth) : kConversionError;
      break;
  }
  property.SetValue(std::move(text));
}

}  // namespace

// A quoted-printable value is handled first and returns early. For the other modes, a value
// without a UTF-8 encoded word is left as it is.
void ReformatProperty(VDataProperty& property, VEncoding mode, std::string_view charset, double version, size_t width) {
  // Unfolded first, so that a parameter cut by a fold is still recognised.
  const std::string attributes = UnFoldValue(property.GetAttributes());
  if (mode == VEncoding::Utf8 && ContainsNoCase(attributes, "QUOTED-PRINTABLE")) {
    const std::string text = UTF8_Validate(DecodeQuotedPrintableValue(property.GetValue(), attributes));
    property.SetValue(AsFoldedLine(text, version, width));
    property.SetAttributes(WithoutEncodingParameters(attributes));
    return;
  }

  if (ContainsNoCase(property.GetValue(), kWordStart)) {
    ReencodeWords(property, UnFoldValue(property.GetValue(), VSoftBreaks::Keep), mode, charset, version);
  } else if (mode == VEncoding::Utf8 && !IsUtf8(property.GetValue())) {
    // Some clients fold in the middle of a character.
    const std::string text = UnFoldValue(property.GetValue());
    // Reached only when the stored value is not valid UTF-8; a valid one keeps its folds.
    // Unfolding may join the bytes of a split character, and only if that does not help is the
    // value given up.
    property.SetValue(IsUtf8(text) ? AsFoldedLine(text, version, width) : std::string(kConversionError));
  }
}

QPEncodedText QPEncodeIfNecessary(std::string_view text, QPForm form) {
  if (text.starts_with(kWordStart)) {
    if (form == QPForm::EncodedWord) return {.Text = std::string(text)};
    return {.Text = DecodeEncodedWords(text, {.Decode = false}), .NeedsAttribute = true};
  }
  std::string encoded = Encode_QuotedPrintableString(text);
  // Text that encoding leaves unchanged needs neither wrapping nor an attribute. "Zoë" does
  // change: it becomes "Zo=C3=AB" when bare and "=?UTF-8?Q?Zo=C3=AB?=" as a word.
  if (encoded == text) return {.Text = std::move(encoded)};
  if (form == QPForm::EncodedWord) return {.Text = Concat(kWordStart, encoded, kWordEnd)};
  return {.Text = std::move(encoded), .NeedsAttribute = true};
}

QPEncodedText QPEncodeStructuredValue(std::string_view text, QPForm form) {
  std::vector<std::string> components;
  bool needs_attribute = false;
  for (const std::string_view component : SplitDelimitedString(text, ';')) {
    QPEncodedText encoded = QPEncodeIfNecessary(component, form);
    // One encoded component marks the whole line. The plain ones beside it still decode correctly,
    // because encoding would not have changed them.
    needs_attribute |= encoded.NeedsAttribute;
    components.push_back(std::move(encoded.Text));
  }
  return {.Text = stringVectorJoin(components, ";"), .NeedsAttribute = needs_attribute};
}

std::string DecodeQuotedPrintableValue(std::string_view value, std::string_view attributes) {
  // Soft line breaks and folds go before decoding, since they are part of the line layout and not
  // of the encoded bytes.
  const std::string bytes = QP_Decode(UnFoldValue(value, VSoftBreaks::Remove));
  // When the conversion yields nothing, the decoded bytes are returned unconverted.
  return ConvertCharset(GetVALAttribute(attributes, "CHARSET=").value_or(""), bytes).value_or(bytes);
}

std::string WithoutEncodingParameters(std::string_view attributes) {
  std::string rest(attributes);
  // The encoding may be written with or without "ENCODING=", so both spellings are removed. Other
  // encodings, such as "ENCODING=BASE64", stay.
  for (const std::string_view parameter : {"ENCODING=QUOTED-PRINTABLE", "QUOTED-PRINTABLE", "CHARSET="}) {
    rest = RemoveVCALParameter(rest, parameter);
  }
  return rest;
}

}  // namespace ombrelin
