/*
 * Converts text between numbered code pages, UTF-8 and UTF-16, and builds the form used to compare
 * texts without regard to case. Code pages other than UTF-8 go through an ICU converter that is
 * opened for the one call and closed after it. UTF-8 is handled here instead: TakeUtf8 reads it
 * character by character and AppendUtf8 writes it, and both lead ill-formed input to U+FFFD rather
 * than to a failure.
 */
#include "platform/code_pages.h"

#include <algorithm>
#include <memory>

#include <climits>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace ombrelin {
namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;
// Leaves room for eight units of output for each unit of input before a 32-bit count overflows.
constexpr size_t kLongestText = INT_MAX / 8;  // ICU counts in 32 bits

// The code pages that ICU does not know as "windows-<number>" or "ibm-<number>".
constexpr std::pair<int, const char*> kConverterNames[] = {
    {kCodePageAnsi, "windows-1252"},
    {708, "ISO-8859-6"},
    {932, "Shift_JIS"},
    {950, "Big5"},
    {1200, "UTF-16LE"},
    {1201, "UTF-16BE"},
    {10001, "Shift_JIS"},
    {10002, "Big5"},
    {10003, "EUC-KR"},
    {10008, "GBK"},
    {10017, "x-mac-cyrillic"},
    {12000, "UTF-32LE"},
    {12001, "UTF-32BE"},
    {20105, "US-ASCII"},
    {20127, "US-ASCII"},
    {20273, "ibm-273"},
    {20277, "ibm-277"},
    {20278, "ibm-278"},
    {20280, "ibm-280"},
    {20284, "ibm-284"},
    {20285, "ibm-285"},
    {20290, "ibm-290"},
    {20297, "ibm-297"},
    {20420, "ibm-420"},
    {20424, "ibm-424"},
    {20838, "ibm-838"},
    {20871, "ibm-871"},
    {20936, "GBK"},
    {20949, "EUC-KR"},
    {21025, "ibm-1025"},
    {28591, "ISO-8859-1"},
    {38598, "ISO-8859-8"},
    {50221, "ISO-2022-JP"},
    {50225, "ISO-2022-KR"},
    {50227, "ISO-2022-CN"},
    {51932, "EUC-JP"},
    {51936, "GBK"},
    {52936, "HZ"},
};

using Converter = std::unique_ptr<UConverter, void (*)(UConverter*)>;

Converter OpenByName(const std::string& name) {
  UErrorCode error = U_ZERO_ERROR;
  // An unknown name gives a null converter, for which unique_ptr does not call ucnv_close.
  return {ucnv_open(name.c_str(), &error), ucnv_close};
}

Converter OpenConverter(int code_page) {
  // The table goes first, since a number such as 0 or 1200 makes no usable name by itself. Others
  // are built from the number: 1250 opens as "windows-1250", and the "ibm-" name is tried only if
  // that fails.
  const auto* named = std::ranges::find(kConverterNames, code_page, &std::pair<int, const char*>::first);
  if (named != std::end(kConverterNames)) return OpenByName(named->second);
  Converter converter = OpenByName("windows-" + std::to_string(code_page));
  return converter ? std::move(converter) : OpenByName("ibm-" + std::to_string(code_page));
}

// Runs an ICU conversion, a second time with more room when the first guess was too small.
template <typename Text, typename Convert>
std::optional<Text> ConvertInto(size_t guess, Convert convert) {
  Text text(guess, 0);
  UErrorCode error = U_ZERO_ERROR;
  // ICU returns the full length needed even when the text did not fit, so this either trims the
  // guess or makes exactly the room for the second run. A full buffer without a closing zero is
  // only a warning to ICU, and U_SUCCESS accepts it.
  text.resize(convert(text.data(), static_cast<int32_t>(text.size()), &error));
  if (error == U_BUFFER_OVERFLOW_ERROR) {
    error = U_ZERO_ERROR;
    convert(text.data(), static_cast<int32_t>(text.size()), &error);
  }
  return U_SUCCESS(error) ? std::optional(std::move(text)) : std::nullopt;
}

// Takes one character off the front of `text`; negative when it is ill-formed.
UChar32 TakeUtf8(std::string_view& text) {
  int32_t length = 0;
  UChar32 character = 0;
  // One character never needs more than four bytes, and the cap also keeps the size of a long text
  // within 32 bits. U8_NEXT reads the first byte unchecked, so `text` must not be empty; it takes
  // at least one byte, so the callers' loops end.
  const auto available = static_cast<int32_t>(std::min<size_t>(text.size(), U8_MAX_LENGTH));
  U8_NEXT(text.data(), length, available, character);
  text.remove_prefix(length);
  return character;
}

}  // namespace

std::optional<std::u16string> DecodeCodePage(std::string_view bytes, int code_page) {
  if (code_page == kCodePageUtf8) return ToUtf16(bytes);
  const Converter converter = OpenConverter(code_page);
  if (!converter || bytes.size() > kLongestText) return std::nullopt;
  return ConvertInto<std::u16string>(bytes.size(), [&](char16_t* text, int32_t room, UErrorCode* error) {
    return ucnv_toUChars(converter.get(), text, room, bytes.data(), static_cast<int32_t>(bytes.size()), error);
  });
}

std::optional<std::string> EncodeCodePage(std::u16string_view text, int code_page) {
  if (code_page == kCodePageUtf8) return ToUtf8(text);
  const Converter converter = OpenConverter(code_page);
  if (!converter || text.size() > kLongestText) return std::nullopt;
  UErrorCode ignored = U_ZERO_ERROR;
  // Replaces the converter's own substitute, which in many code pages is a control character.
  ucnv_setSubstString(converter.get(), u"?", 1, &ignored);
  return ConvertInto<std::string>(text.size(), [&](char* bytes, int32_t room, UErrorCode* error) {
    return ucnv_fromUChars(converter.get(), bytes, room, text.data(), static_cast<int32_t>(text.size()), error);
  });
}

std::string UnicodeCasemap(std::string_view utf8) {
  // For ASCII, title case is upper case and decomposition changes nothing, so the ICU steps can be
  // left out.
  if (std::ranges::all_of(utf8, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::string ascii(utf8);
    for (char& c : ascii) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    return ascii;
  }
  icu::UnicodeString titled;
  while (!utf8.empty()) {
    const UChar32 character = TakeUtf8(utf8);
    titled.append(character < 0 ? static_cast<UChar32>(kReplacementCharacter) : u_totitle(character));
  }
  UErrorCode error = U_ZERO_ERROR;
  const icu::Normalizer2* decomposition = icu::Normalizer2::getNFKDInstance(error);
  // Makes composed and separate accents agree: U+00E9 becomes U+00C9 above, then "E" and U+0301,
  // which is also what "e" followed by U+0301 gives. Should ICU fail, the form stays titlecased
  // but not decomposed.
  icu::UnicodeString decomposed = U_SUCCESS(error) ? decomposition->normalize(titled, error) : titled;
  if (U_FAILURE(error)) decomposed = titled;
  std::string folded;
  decomposed.toUTF8String(folded);
  return folded;
}

std::u16string ToUtf16(std::string_view utf8) {
  std::u16string text;
  // Enough for any input, as no character takes more UTF-16 units than UTF-8 bytes.
  text.reserve(utf8.size());
  while (!utf8.empty()) {
    const UChar32 character = TakeUtf8(utf8);
    if (character > 0xFFFF) {
      // U+1F600, for example, becomes the pair D83D DE00.
      text += U16_LEAD(character);
      text += U16_TRAIL(character);
    } else {
      text += static_cast<char16_t>(character < 0 ? kReplacementCharacter : character);
    }
  }
  return text;
}

std::string ToUtf8(std::u16string_view utf16) {
  std::string text;
  text.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size();) {
    UChar32 character = 0;
    // A surrogate without its partner comes out as itself, and AppendUtf8 then replaces it.
    U16_NEXT(utf16.data(), i, utf16.size(), character);
    AppendUtf8(text, character);
  }
  return text;
}

void AppendUtf8(std::string& text, char32_t character) {
  // Must come before U8_APPEND_UNSAFE, which checks neither the character nor the room.
  if (U_IS_SURROGATE(character) || character > 0x10FFFF) character = kReplacementCharacter;
  char bytes[U8_MAX_LENGTH];
  size_t length = 0;
  U8_APPEND_UNSAFE(bytes, length, character);
  text.append(bytes, length);
}

size_t Utf8SequenceLength(std::string_view text) {
  std::string_view rest = text;
  // The bytes taken off `rest` are the length: C3 A9 gives 2, while a lone C3 gives 0. The test
  // for an empty text must come first, because TakeUtf8 needs a byte to read.
  return !rest.empty() && TakeUtf8(rest) >= 0 ? text.size() - rest.size() : 0;
}

}  // namespace ombrelin
