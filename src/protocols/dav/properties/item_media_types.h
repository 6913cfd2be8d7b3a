// The media types of calendar items and cards: a GET sends them, and "getcontenttype" names the very same text.
#pragma once

#include <string_view>

namespace ombrelin {

inline constexpr std::string_view kCalendarItemMediaType = "text/calendar;charset=UTF-8";
inline constexpr std::string_view kCardMediaType = "text/vcard; charset=utf-8";

}  // namespace ombrelin
