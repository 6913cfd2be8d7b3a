// Conversions between MIME transfer encodings, which are named in any case.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ombrelin {

/// Whether the encoding leaves the bytes as they are: "", "7bit", "8bit" or "binary".
bool IsPlainTransferEncoding(std::string_view encoding);

/// The text in another transfer encoding; equal names copy it.
/// `from` is "base64", "quoted-printable", or a plain one.
/// `to` is "base64" (on one line), "quoted-printable" (lines of 72 characters), or "" for plain.
/// Nothing for any other name and for base64 that does not decode: callers then keep the text as it is.
std::optional<std::string> MIMEUtility_Convert_Encoding(std::string_view text, std::string_view from,
                                                        std::string_view to);

/// The plain bytes of a text in the given transfer encoding, or the text itself when it cannot be decoded.
std::string DecodeTransferEncoding(std::string_view text, std::string_view encoding);

/// A base64 text without its line breaks, blanks and tabs.
std::string MIMEUtility_RemoveWrapping(std::string_view text);

}  // namespace ombrelin
