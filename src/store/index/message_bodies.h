// An item's plain body, HTML body and calendar within the text of its message. See docs/formats/message_file.md.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ombrelin {

/// The message with a UTF-8 text put in: "VCALENDAR" is the calendar part, "BODY_HTML" the HTML body, and any other
/// name the plain body. The message may be only headers, or empty. Other parts stay byte for byte, and each text reads
/// back exactly, in whatever order they were set. Nothing for a multipart that is too broken to take a new part.
std::optional<std::string> WithMessageProperty(std::string_view message, std::string_view name, std::string_view value);

/// Whether a "VCALENDAR" value is a whole message, built with `MAI_CalendarBody`. Setting it replaces everything.
bool IsWholeMessageValue(std::string_view name, std::string_view value);

/// What follows the header lines of an item file that holds a text and a calendar: its multipart Content-Type,
/// the empty line and the two parts.
std::string MAI_CalendarBody(std::string_view text, std::string_view calendar);

/// The decoded text of "PR_BNP_vCalendar", "PR_SUBJECT", "PR_BODY" or "PR_BODY_HTML", not yet converted to any other
/// property type. Nothing for another name, or a message without that header or part.
std::optional<std::string> MessageProperty(std::string_view message, std::string_view property);

}  // namespace ombrelin
