// Item properties that live in the item's message file and not in its index row. These functions take the file's
// path and know no index; the caller holds the folder's lock. A file is replaced whole or stays as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ombrelin {

/// Writes UTF-8 text into the file: "VCALENDAR" is the calendar part, "BODY_HTML" the HTML body, and any other name
/// the plain body. Other parts stay byte for byte. False when the file cannot be read or replaced.
[[nodiscard]] bool MAI_SetProperty(std::string_view path, std::string_view name, std::string_view value);

/// The same change to a message in memory, which may be only headers, or empty. Each of the three texts reads back
/// exactly, in whatever order they were set. Nothing for a multipart that is too broken to take a new part.
std::optional<std::string> WithMessageProperty(std::string_view message, std::string_view name, std::string_view value);

/// What follows the header lines of an item file that holds a text and a calendar: its multipart Content-Type,
/// the empty line and the two parts.
std::string MAI_CalendarBody(std::string_view text, std::string_view calendar);

/// The decoded text of "PR_BNP_vCalendar", "PR_SUBJECT", "PR_BODY" or "PR_BODY_HTML", not yet converted to any other
/// property type. Nothing for another name, an unreadable file, or a file without that header or part.
std::optional<std::string> GetProprertyFromStore(std::string_view path, std::string_view property);

/// The same for a message in memory.
std::optional<std::string> MessageProperty(std::string_view message, std::string_view property);

/// The values of a row that belong in its message file.
struct MessageFileTexts {
  std::optional<std::string> Subject{};
  std::optional<std::string> Body{};
  std::optional<std::string> BodyHtml{};
};

/// Generates the message again with these texts. Its attachments stay, and so do its bodies when neither is given.
/// False when the file cannot be read or replaced; after success the caller drops the bodies from the row.
[[nodiscard]] bool SaveIndexItemToMAI(std::string_view path, const MessageFileTexts& texts);

/// The setting "UID Branding Enabled". While it is off, the two writers below do nothing and answer true.
bool UIDMsgBrandingEnabled();

/// Sets the X-UID header. False when the file cannot be read or replaced.
bool MAI_SetUID(std::string_view path, std::uint32_t validity, std::uint32_t uid);

/// Removes the X-UID and X-TQTempFlags headers; a file with neither is not touched.
/// False when the file cannot be read or replaced.
bool MAI_ClearTempFlags(std::string_view path);

/// Whether the file has an X-TQTempFlags header.
bool MAI_HasTempFlags(std::string_view path);

}  // namespace ombrelin
