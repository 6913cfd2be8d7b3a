// How the file area stores a file: a single-part message whose subject is the client's name for it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace ombrelin {

/// Whether a name comes wrapped as an encoded word.
enum class Markup { Without, With };

/// The name quoted-printable: "=", "?", "_", control and 8-bit bytes as "=" and two hexadecimal digits. With markup
/// it is wrapped as "=?UTF-8?Q?" ... "?=" and its blanks are written as "_". Every stored name has that form.
std::string StringToQP_UTF(std::string_view name, Markup markup = Markup::With);

/// The message file of an upload: "Subject:", an empty "Date:", the content type and the attachment's name, base64
/// as the transfer encoding, an empty line and the data in base64 lines of 72 characters. Without a content type,
/// the name's extension decides. CR and LF never reach a header from the name.
std::string RFC822_EncodeBuffer(std::string_view client_name, std::string_view data,
                                std::optional<std::string_view> content_type = std::nullopt);

/// Creates or replaces `path` with what `RFC822_EncodeBuffer` gives, written a piece at a time through a working
/// copy, so that the base64 text of a large file is never whole in memory.
[[nodiscard]] FileStatus WriteStoredFile(std::string_view path, std::string_view client_name, std::string_view data,
                                         const ReplaceOptions& options = {});

}  // namespace ombrelin
