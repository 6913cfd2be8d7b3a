/*
 * Converts text between MIME transfer encodings by way of its plain bytes: one private decoder
 * turns the source into bytes, and the conversion then encodes those for the target. The lenient
 * entry point shares that decoder but falls back to its input when nothing could be decoded.
 */
#include "foundation/transfer_encoding.h"

#include "foundation/base64.h"
#include "foundation/quoted_printable.h"
#include "foundation/strings.h"

namespace ombrelin {
namespace {

constexpr size_t kQuotedPrintableLineLength = 72;

std::optional<std::string> Decode(std::string_view text, std::string_view encoding) {
  if (EqualsNoCase(encoding, "base64")) return FromBase64(text);
  if (EqualsNoCase(encoding, "quoted-printable")) return QP_Decode(text);
  if (IsPlainTransferEncoding(encoding)) return std::string(text);
  return std::nullopt;
}

}  // namespace

bool IsPlainTransferEncoding(std::string_view encoding) {
  return EqualsAnyNoCase(encoding, {"", "7bit", "8bit", "binary"});
}

std::optional<std::string> MIMEUtility_Convert_Encoding(std::string_view text, std::string_view from,
                                                        std::string_view to) {
  // Equal names return before any decoding, so text that is malformed in its own encoding still
  // comes back unchanged, as does text under an unknown name.
  if (EqualsNoCase(from, to)) return std::string(text);
  auto data = Decode(text, from);
  // Only the empty name asks for plain bytes: "7bit" as the target of a base64 text ends at the
  // nullopt below.
  if (!data || to.empty()) return data;
  if (EqualsNoCase(to, "base64")) return ToBase64(*data);
  if (EqualsNoCase(to, "quoted-printable")) {
    return Encode_QuotedPrintable(*data, {.EncodeZeroBytes = true, .LineLength = kQuotedPrintableLineLength});
  }
  return std::nullopt;
}

std::string DecodeTransferEncoding(std::string_view text, std::string_view encoding) {
  auto data = Decode(text, encoding);
  return data ? std::move(*data) : std::string(text);
}

std::string MIMEUtility_RemoveWrapping(std::string_view text) { return RemoveCharacters(text, kWhiteSpace); }

}  // namespace ombrelin
