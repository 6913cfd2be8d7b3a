/*
 * Turns a property value of one type into another in two steps: TQProp_Convert picks a branch by
 * the source type, which reads the value as text, number or time, and in most branches a helper
 * then picks by the target type. A pair without a conversion ends in nullopt, whereas text that
 * cannot be read as a number or a date still gives a value, such as 0 or a default FileTime.
 * Nothing here keeps state, so calls may come in any order.
 */
#include "store/index/property_types.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "formats/vdata/seven_bit.h"
#include "foundation/dates.h"
#include "foundation/printf.h"
#include "foundation/strings.h"
#include "platform/code_pages.h"

namespace ombrelin {
namespace {

using enum PropertyType;
using Converted = std::optional<PropertyValue>;

constexpr int kTextPropertySize = 1024;
constexpr std::string_view kBirthday = "PR_BIRTHDAY";

// Row numbers are unsigned, and a packed time after 2043 must keep its bits.
int32_t LeadingInteger(std::string_view text) { return static_cast<int32_t>(ToInt64(text)); }

double LeadingDouble(std::string_view text) {
  // from_chars takes neither leading blanks nor a plus sign, so both are cut first. Without a
  // number to read, or with one out of range, it leaves `number` at 0: " +12.5 kg" gives 12.5 and
  // "abc" gives 0.
  text = TrimLeft(text, " \t\r\n+");
  double number = 0;
  std::from_chars(text.data(), text.data() + text.size(), number);
  return number;
}

Converted ConvertText(PropertyType to, std::string text) {
  switch (to) {
    case Text:
      return text;
    case Integer:
      return LeadingInteger(text);
    case Double:
      return LeadingDouble(text);
    case Boolean:
      // Here only "TRUE" in any case and exactly "1" are true: "2" gives 0, while atoBOOL gives 2
      // for it.
      return int32_t{EqualsNoCase(text, "TRUE") || text == "1"};
    case Sensitivity:
      return ConvertSensitivityStringToLong(text);
    case DecodedCalendar:
      return Convert7BitVCalendarToUTF8(text);
    default:
      return std::nullopt;
  }
}

Converted ConvertLongText(PropertyType to, std::string text) {
  if (to == LongText || to == StoredText) return text;
  // The bytes are taken as ANSI here, but as UTF-8 when the source is Utf8Text. What cannot be
  // decoded becomes an empty wide text, not nullopt.
  if (to == WideText) return DecodeCodePage(text, kCodePageAnsi).value_or(u"");
  return ConvertText(to, std::move(text));
}

Converted ConvertTime(PropertyType to, FileTime time, std::string_view name) {
  const int64_t seconds = UnixTimeFromFileTime(time);
  if (to == Time) return time;
  if (to == DateText) return name == kBirthday && seconds == kNoDateUnixTime ? "" : FileTimeToISOTime(time);
  if (to == UnixTimeText) return std::to_string(seconds);
  return std::nullopt;
}

FileTime ParseDateText(std::string_view text, std::string_view name) {
  if (name == kBirthday && text.empty()) return UnixTimeToFileTime(kNoDateUnixTime);
  return ConvertGMTISOTimetoFILETIME(text).value_or(FileTime());
}

Converted ConvertNumber(PropertyType from, PropertyType to, const PropertyValue& value) {
  if (from == Double) {
    const double number =
        std::holds_alternative<double>(value) ? std::get<double>(value) : LeadingDouble(PropertyAsText(value));
    // The text is padded on the left to ten characters: 3.14159 gives six spaces and "3.14".
    return to == Double ? Converted(number) : to == Text ? Converted(Printf("%10.2f", number)) : std::nullopt;
  }
  // A Boolean is brought down to 0 or 1, whatever it was held as: "true", "5" and the number 5 all
  // give 1.
  const int32_t number = from == Boolean ? atoBOOL(PropertyAsText(value)) != 0 : PropertyAsInteger(value);
  if (to == from) return number;
  if (to == Text || (to == LongText && from == Integer)) return std::to_string(number);
  return std::nullopt;
}

}  // namespace

int GetPropertyTypeSize(PropertyType type) {
  switch (type) {
    case Text:
    case Verbatim:
    case DateText:
    case Opaque:
    case UnixTimeText:
      return kTextPropertySize;
    case Time:
    case Double:
      return 8;
    case Integer:
    case Boolean:
    case Sensitivity:
      return 4;
    case LongText:
    case StoredText:
    case DecodedCalendar:
    case WideText:
      return kVariablePropertySize;
    default:
      return 0;
  }
}

std::optional<PropertyValue> TQProp_Convert(PropertyType from, PropertyType to, const PropertyValue& value,
                                            std::string_view name) {
  // Copies the value as it stands, without looking at which alternative of the variant it holds.
  const auto only_to_itself = [&] { return to == from ? Converted(value) : std::nullopt; };
  switch (from) {
    case Text:
      return ConvertText(to, PropertyAsText(value));
    case LongText:
      return ConvertLongText(to, PropertyAsText(value));
    case Utf8Text:
      return to == WideText ? ToUtf16(PropertyAsText(value)) : ConvertText(to, PropertyAsText(value));
    case Time:
      return ConvertTime(to,
                         std::holds_alternative<FileTime>(value) ? std::get<FileTime>(value)
                                                                 : ParseDateText(PropertyAsText(value), name),
                         name);
    case DateText:
      return to == Time ? ParseDateText(PropertyAsText(value), name) : only_to_itself();
    case UnixTimeText:
      return to == Time ? UnixTimeToFileTime(ToInt64(PropertyAsText(value))) : only_to_itself();
    case CalendarTime:
      return to == Time ? Converted(ConvertVCALTimetoFILETIME(PropertyAsText(value)).value_or(FileTime()))
                        : std::nullopt;
    case Integer:
    case Double:
    case Boolean:
      return ConvertNumber(from, to, value);
    case Verbatim:
    case Opaque:
    case WideText:
      return only_to_itself();
    default:
      // Sensitivity, StoredText and DecodedCalendar are targets only: as sources they end here,
      // even towards themselves.
      return std::nullopt;
  }
}

std::string PropertyAsText(const PropertyValue& value) {
  if (const auto* number = std::get_if<int32_t>(&value)) return std::to_string(*number);
  // "%g" keeps six significant digits, so 1234567.0 becomes "1.23457e+06".
  if (const auto* real = std::get_if<double>(&value)) return Printf("%g", *real);
  if (const auto* time = std::get_if<FileTime>(&value)) return FileTimeToISOTime(*time);
  if (const auto* wide = std::get_if<std::u16string>(&value)) return ToUtf8(*wide);
  // The tests above leave only std::string. A new alternative in PropertyValue needs its own
  // branch before this line, or std::get throws.
  return std::get<std::string>(value);
}

int32_t PropertyAsInteger(const PropertyValue& value) {
  if (const auto* number = std::get_if<int32_t>(&value)) return *number;
  // A double must not take the way through PropertyAsText below: 1234567.0 would come back as 1,
  // the leading number of "1.23457e+06".
  if (const auto* real = std::get_if<double>(&value)) {
    // Casting a double that int32_t cannot hold is undefined, hence the clamp: 3e9 gives
    // 2147483647 and -2.9 gives -2. NaN passes through a clamp unchanged, so it is tested first.
    return std::isnan(*real) ? 0 : static_cast<int32_t>(std::clamp<double>(*real, INT32_MIN, INT32_MAX));
  }
  return std::holds_alternative<FileTime>(value) ? 0 : LeadingInteger(PropertyAsText(value));
}

int32_t atoBOOL(std::string_view text) { return EqualsNoCase(text, "TRUE") ? 1 : ToInt(text); }

int32_t ConvertSensitivityStringToLong(std::string_view text) {
  return text == "PRIVATE" ? 2 : text == "CONFIDENTIAL" ? 3 : 0;
}

// Not an exact inverse of ConvertSensitivityStringToLong: 1 gives "PRIVATE", which reads back as
// 2.
std::string_view ConvertSensitivityLongToString(int32_t value) {
  return value == 0 ? "PUBLIC" : value == 1 || value == 2 ? "PRIVATE" : "CONFIDENTIAL";
}

}  // namespace ombrelin
