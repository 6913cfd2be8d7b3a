// Sets and removes headers in a message text. Names match in any case, with or without their colon.
// Line breaks in a new name or value are dropped, so that outside text cannot add a header of its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ombrelin {

/// What a text holds.
enum class HeaderScope {
  Message,     ///< Headers, an empty line and a body. Without the empty line the text is left as it is.
  HeadersOnly  ///< A header block; its last line needs no line end.
};

/// The text without the first header of that name and its continuation lines; nothing when it has no such header.
std::optional<std::string> RemoveHeaderFromMessageBuffer(std::string_view text, std::string_view name,
                                                         HeaderScope scope = HeaderScope::Message);

/// The message or header block without any header of that name.
std::string RemoveAllHeaders(std::string_view text, std::string_view name);

/// The text with the first header of that name replaced where it stands. A new header becomes the last one of a
/// message and the first one of a bare header block.
std::string SetHeaderInMessageBuffer(std::string_view text, std::string_view name, std::string_view value,
                                     HeaderScope scope = HeaderScope::Message);

/// The message or header block with the first header of that name replaced, or else with a new last header.
std::string SetOrAppendHeader(std::string_view text, std::string_view name, std::string_view value);

/// The text with one more header in front of it.
std::string PrependHeader(std::string_view text, std::string_view name, std::string_view value);

}  // namespace ombrelin
