// Item properties that live in the item's message file and not in its index row. These functions take the file's
// path and know no index; the caller holds the folder's lock. A file is replaced whole or stays as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/index/message_bodies.h"

namespace ombrelin {

/// `WithMessageProperty` on the file. False when it cannot be read, changed or replaced.
[[nodiscard]] bool MAI_SetProperty(std::string_view path, std::string_view name, std::string_view value);

/// `MessageProperty` of the file; nothing too when it cannot be read.
std::optional<std::string> GetProprertyFromStore(std::string_view path, std::string_view property);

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
