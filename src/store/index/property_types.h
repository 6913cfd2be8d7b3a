// The types in which item properties are stored and handed out, and the conversions between them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/clock.h"

namespace ombrelin {

enum class PropertyType {
  Text = 1,              ///< at most 1023 bytes are read from a row
  Verbatim = 2,          ///< a text that converts only to itself
  Time = 3,              ///< a FileTime
  DateText = 4,          ///< "2024-01-31T12:00:00", UTC
  Opaque = 5,            ///< another text that converts only to itself
  UnixTimeText = 6,      ///< seconds since 1970 in decimal
  Integer = 7,           ///< an int32_t
  LongText = 8,          ///< of any length
  Double = 9,            ///< a double
  Boolean = 10,          ///< an int32_t, 0 or 1
  CalendarTime = 11,     ///< a vCalendar date and time; never a target
  Sensitivity = 12,      ///< an int32_t
  StoredText = 14,       ///< of any length, as it is stored
  DecodedCalendar = 15,  ///< vCalendar text with its quoted-printable values decoded
  WideText = 16,         ///< a std::u16string
  Utf8Text = 18,         ///< never a target
};

/// A value of one of the types: a std::string unless its type says otherwise.
using PropertyValue = std::variant<std::string, int32_t, double, FileTime, std::u16string>;

/// Where a property is kept.
enum class PropertyLocation { Row = 0, File = 1, FileTimes = 2, Constant = 3 };

/// What a name map knows of a property. The name refers to the map's own, constant table.
struct TQ_PROPMAP {
  std::string_view StoreName{};                     ///< "@" marks an attribute of the row, "!" asks for the item's kind
  PropertyType ValueType = PropertyType::LongText;  ///< as callers give and get it
  PropertyType StoredType = PropertyType::LongText;  ///< as it is kept
  PropertyLocation Location = PropertyLocation::Row;
  int Position = 1;  ///< its field in a ";"-separated value, from 1
};

/// The size of a value that has no fixed one.
inline constexpr int kVariablePropertySize = -1;

/// The size in bytes of a value of this type; 0 for one that is never a target.
int GetPropertyTypeSize(PropertyType type);

/// Converts a value; nothing when there is no such conversion. `name` matters only for
/// "PR_BIRTHDAY", where an empty date text and the last second of 32-bit time stand for each
/// other. A number given as text, or a text as a number, is first read as `from` says.
std::optional<PropertyValue> TQProp_Convert(PropertyType from, PropertyType to, const PropertyValue& value,
                                            std::string_view name = {});

/// A text as it is, wide text as UTF-8, a number in decimal, a time as a date text.
std::string PropertyAsText(const PropertyValue& value);

/// A number, cut to a whole one, or the leading number of a text; 0 for a time.
int32_t PropertyAsInteger(const PropertyValue& value);

/// 1 for "TRUE" in any case, else the text's leading number.
int32_t atoBOOL(std::string_view text);

/// 2 for "PRIVATE", 3 for "CONFIDENTIAL", else 0; case counts.
int32_t ConvertSensitivityStringToLong(std::string_view text);

/// "PUBLIC" for 0, "PRIVATE" for 1 and 2, else "CONFIDENTIAL".
std::string_view ConvertSensitivityLongToString(int32_t value);

}  // namespace ombrelin
