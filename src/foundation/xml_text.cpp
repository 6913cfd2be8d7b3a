/*
 * Turns text into a form that XML can carry, and back again. Escaping takes two steps, entities
 * for the reserved characters and then numeric references for what XML does not allow, while
 * unescaping reads both kinds in a single walk from one "&" to the next. The remaining functions
 * mostly test text or filter it byte by byte. Nothing is kept between calls.
 */
#include "foundation/xml_text.h"

#include <algorithm>

#include "foundation/printf.h"
#include "foundation/strings.h"
#include "platform/code_pages.h"

namespace ombrelin {
namespace {

// Bounds the search for ";", so that a text full of bare "&#" is not scanned to its end for each
// of them. The highest character, "&#x10FFFF;", takes 10 bytes, which leaves room for some leading
// zeros.
constexpr size_t kLongestReference = 16;

bool IsForbiddenControl(char c) { return IsControl(c) && c != '\t' && c != '\n' && c != '\r'; }

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// `character` is one well-formed UTF-8 sequence.
bool NeedsReference(std::string_view character) {
  // Four bytes mean a character above U+FFFF; the two literals are U+FFFE and U+FFFF.
  return IsForbiddenControl(character.front()) || character.size() == 4 || character == "\xEF\xBF\xBE" ||
         character == "\xEF\xBF\xBF";
}

// Takes a numeric reference off the front of `text`, if there is one.
std::optional<char32_t> TakeNumericReference(std::string_view& text) {
  const size_t end = text.substr(0, kLongestReference).find(';');
  if (!text.starts_with("&#") || end == npos) return std::nullopt;
  const std::string_view digits = text.substr(2, end - 2);
  const auto number = StartsWithNoCase(digits, "x") ? ParseInteger(digits.substr(1), 16) : ParseInteger(digits);
  // Surrogate halves pass this check, because TakeReference joins them. `text` is shortened only
  // afterwards, so a refused reference is still there in full for the caller.
  if (!number || *number < 0 || *number > 0x10FFFF) return std::nullopt;
  text.remove_prefix(end + 1);
  return static_cast<char32_t>(*number);
}

// Takes what an "&" starts off the front of `text`; a lone one stands for itself.
char32_t TakeReference(std::string_view& text, Quotes quotes) {
  if (const auto unit = TakeNumericReference(text)) {
    // Reads ahead on a copy: a second reference that is not a low half stays in `text` and is read
    // on its own later.
    std::string_view rest = text;
    const auto low = IsHighSurrogate(*unit) ? TakeNumericReference(rest) : std::nullopt;
    if (!low || !IsLowSurrogate(*low)) return *unit;
    text = rest;
    // For "&#xd83d;&#xde00;" this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    return 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00);
  }
  constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  for (const auto& [entity, character] : kEntities) {
    const bool is_quote = character == '"' || character == '\'';
    // With Quotes::Keep, "&quot;" falls through to the end: its "&" stands for itself, "quot;"
    // follows as plain text, and the entity comes out unchanged.
    if (!text.starts_with(entity) || (is_quote && quotes == Quotes::Keep)) continue;
    text.remove_prefix(entity.size());
    return character;
  }
  text.remove_prefix(1);
  return '&';
}

}  // namespace

std::string EscapeReservedXmlCharacters(std::string_view text, Quotes quotes) {
  const bool escape = quotes == Quotes::Escape;
  // The entities must come first: a numeric reference written before them would have its own "&"
  // turned into "&amp;".
  return EscapeExtendedCharactersInXMLData(ReplaceMultipleStrings(text, {{"&", "&amp;"},
                                                                         {"<", "&lt;"},
                                                                         {">", "&gt;"},
                                                                         {"\"", escape ? "&quot;" : "\""},
                                                                         {"'", escape ? "&apos;" : "'"}}));
}

std::string EscapeExtendedCharactersInXMLData(std::string_view text) {
  if (!HasControlCharacters(text)) return std::string(text);
  std::string escaped;
  while (!text.empty()) {
    const size_t length = Utf8SequenceLength(text);
    // Length 0 marks a byte that starts no well-formed sequence. One byte is taken all the same,
    // so that the loop moves on.
    const std::string_view character = text.substr(0, std::max<size_t>(length, 1));
    text.remove_prefix(character.size());
    if (length > 0 && NeedsReference(character)) {
      // U+1F600 becomes "&#xd83d;&#xde00;", the pair that TakeReference joins again.
      for (const char16_t unit : ToUtf16(character)) escaped += Printf("&#x%x;", unit);
    } else {
      escaped += character;
    }
  }
  return escaped;
}

std::string UnescapeReservedXmlCharacters(std::string_view text, Quotes quotes) {
  std::string plain;
  plain.reserve(text.size());
  for (size_t at = 0; (at = text.find('&')) != npos;) {
    plain += text.substr(0, at);
    text.remove_prefix(at);
    // The result goes to `plain` and is not searched again: "&amp;lt;" yields "&", then "lt;" is
    // copied, which gives "&lt;".
    AppendUtf8(plain, TakeReference(text, quotes));
  }
  plain += text;
  return plain;
}

std::string URLEncode(std::string_view text) {
  return ReplaceMultipleStrings(text, {{"&", "&amp;"}, {"<", "&lt;"}, {">", "&gt;"}, {"\"", "&quot;"}, {"@", "&#64;"}});
}

bool NeedsXMLEscaping(std::string_view text) {
  // Quotes do not count, so a text whose only special characters are quotes gives false.
  return std::ranges::any_of(text,
                             [](char c) { return IsControl(c) || IsEightBit(c) || c == '<' || c == '>' || c == '&'; });
}

std::string PrepareCppStringSafeForXML(std::string_view text) {
  std::string safe(text);
  std::erase_if(safe, IsForbiddenControl);
  return safe;
}

std::string MakeStringSafeForXML(std::string_view text) {
  std::string safe(text);
  std::ranges::replace_if(safe, IsForbiddenControl, ' ');
  return safe;
}

std::string PrepareStringSafeForXML(std::string_view text) {
  std::string safe = MakeStringSafeForXML(text);
  // Works on bytes, not characters: a two-byte UTF-8 letter leaves two blanks, and the length
  // stays the same.
  std::ranges::replace_if(safe, IsEightBit, ' ');
  return safe;
}

std::string UTF8_Validate(std::string_view text) {
  std::string valid;
  valid.reserve(text.size());
  while (!text.empty()) {
    // Takes a whole ASCII run at once. From "a\xFFb" it copies "a", gets length 0 at the bad byte
    // and skips that one alone, then copies "b".
    const std::string_view ascii(text.begin(), std::ranges::find_if(text, IsEightBit));
    const size_t length = ascii.empty() ? Utf8SequenceLength(text) : ascii.size();
    valid += text.substr(0, length);
    text.remove_prefix(std::max<size_t>(length, 1));
  }
  return valid;
}

std::optional<std::string_view> GetXMLDataEx(std::string_view xml, std::string_view open_tag,
                                             std::string_view close_tag) {
  const auto found = GetTaggedString(xml, open_tag, close_tag);
  return found ? std::optional(found->Value) : std::nullopt;
}

}  // namespace ombrelin
