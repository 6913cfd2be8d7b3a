/*
 * Converts folder names between UTF-8 and a 7-bit form in which other characters stand as base64
 * runs between "&" and "-". Encoder and decoder both walk the name from the front, cut off what
 * they have handled, and leave the runs to `EncodeRun` and `DecodeRun`. They are not exact
 * inverses: a "/" comes back as "-", and long results are cut.
 */
#include "foundation/folder_name_coding.h"

#include <algorithm>
#include <vector>

#include "foundation/base64.h"
#include "foundation/strings.h"
#include "platform/code_pages.h"

namespace ombrelin {
namespace {

constexpr size_t kMaxStoredNameBytes = 1000;
constexpr size_t kMaxNameUnits = 259;
// "&" belongs here although it is the shift mark: it must end a run, so that the encoder can write
// it as "&-".
constexpr std::string_view kUnshiftedMarks = "'(),-./:?+& \t\r\n";

bool IsUnshifted(char c) { return IsLetter(c) || IsDigit(c) || kUnshiftedMarks.find(c) != npos; }
bool IsRunDigit(char c) { return IsLetter(c) || IsDigit(c) || c == '+' || c == ',' || c == '/'; }

// A shifted run is the base64 of big-endian UTF-16, without padding and with "," for "/".
std::string EncodeRun(std::string_view utf8) {
  std::string bytes;
  for (const char16_t unit : ToUtf16(utf8)) {
    bytes += static_cast<char>(unit >> 8);
    bytes += static_cast<char>(unit);
  }
  // For example, U+00E9 gives the bytes 00 E9, in base64 "AOk=", and is stored as "AOk".
  return ReplaceCharacter(TrimRight(ToBase64(bytes), "="), '/', ',');
}

std::u16string DecodeRun(std::string_view digits) {
  // Four digits carry three bytes, and a single one left over cannot fill a byte, so a run of five
  // is cut to four.
  if (digits.size() % 4 == 1) digits.remove_suffix(1);
  const std::string bytes = FromBase64(ReplaceCharacter(digits, ',', '/')).value_or("");
  std::u16string units;
  // An odd byte at the end is half a unit and is dropped.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units +=
        static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) << 8 | static_cast<unsigned char>(bytes[i + 1]));
  }
  return units;
}

}  // namespace

std::string EncodeUTF8To7Bit(std::string_view name) {
  std::string stored;
  while (!name.empty()) {
    const std::string_view run(name.begin(), std::ranges::find_if(name, IsUnshifted));
    if (!run.empty()) {
      stored += Concat("&", EncodeRun(run), "-");
    } else if (name.front() == '&') {
      stored += "&-";
    } else {
      stored += name.front() == '/' ? '-' : name.front();
    }
    // An empty run means that one literal byte was handled. The minimum of 1 keeps the loop
    // moving.
    name.remove_prefix(std::max<size_t>(run.size(), 1));
  }
  return stored.substr(0, kMaxStoredNameBytes);
}

std::string EncodeUTF8To7Bit_Ex(std::string_view name) {
  std::vector<std::string> pieces;
  // Encoding the pieces apart keeps underscores out of the runs: "_" and U+00E9 together give
  // "_&AOk-" here, but "&AF8A6Q-" from `EncodeUTF8To7Bit`.
  for (const std::string_view piece : SplitDelimitedString(name, '_')) pieces.push_back(EncodeUTF8To7Bit(piece));
  return stringVectorJoin(pieces, "_");
}

std::string Encode7BitToBitToUTF8(std::string_view stored_name) {
  std::u16string name;
  while (const auto around_shift = SplitOnce(stored_name, "&")) {
    const auto [unshifted, rest] = *around_shift;
    const std::string_view run(rest.begin(), std::ranges::find_if_not(rest, IsRunDigit));
    name += ToUtf16(unshifted);
    // No digits after "&" means a literal ampersand, as in "&-".
    name += run.empty() ? u"&" : DecodeRun(run);
    stored_name = rest.substr(run.size());
    // The closing "-" is optional: any other character that is not a run digit also ends the run,
    // but stays in the name.
    if (stored_name.starts_with('-')) stored_name.remove_prefix(1);
  }
  name += ToUtf16(stored_name);
  return ToUtf8(std::u16string_view(name).substr(0, kMaxNameUnits));
}

}  // namespace ombrelin
