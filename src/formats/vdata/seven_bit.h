// The 7-bit form in which the store keeps calendar text.
#pragma once

#include <string>
#include <string_view>

namespace ombrelin {

/// Every value with bytes above 127 as quoted-printable. A text that already uses that encoding is copied.
std::string ConvertUTF8VCalendarTo7Bit(std::string_view text);

/// Every quoted-printable value as plain UTF-8, its line breaks escaped and folded.
std::string Convert7BitVCalendarToUTF8(std::string_view text);

}  // namespace ombrelin
