#include "foundation/quoted_printable.h"

#include "foundation/hex_escapes.h"
#include "foundation/strings.h"

namespace ombrelin {
namespace {

bool NeedsEscape(char c) { return IsControl(c) || IsEightBit(c) || c == '\x7f' || c == '=' || c == '?' || c == '_'; }

}  // namespace

std::string Encode_QuotedPrintable(std::string_view data, const QuotedPrintableOptions& options) {
  if (!options.EncodeZeroBytes) data = TerminateAtChar(data, '\0');
  std::string text;
  text.reserve(data.size());
  size_t column = 0;
  for (const char c : data) {
    if ((c == '\r' || c == '\n') && !options.EncodeLineBreaks) {
      text += c;
      column = 0;
      continue;
    }
    const size_t width = NeedsEscape(c) ? 3 : 1;
    if (options.LineLength > 0 && column + width >= options.LineLength) {
      text += options.FoldWithSpace ? "=\r\n " : "=\r\n";
      column = 0;
    }
    if (NeedsEscape(c)) {
      AppendHexEscape(text, '=', c, kUpperCaseHexDigits);
    } else {
      text += c == ' ' && options.UnderscoreForSpace ? '_' : c;
    }
    column += width;
  }
  return text;
}

std::string Encode_QuotedPrintableString(std::string_view text) {
  return Encode_QuotedPrintable(text, {.EncodeLineBreaks = true});
}

std::string QP_Decode(std::string_view text, Underscore underscore) {
  std::string data;
  data.reserve(text.size());
  while (text.size() > 2) {
    size_t used = 1;
    if (text[0] != '=') {
      data += text[0] == '_' && underscore == Underscore::IsSpace ? ' ' : text[0];
    } else if (const auto byte = ReadHexEscape(text, '=')) {
      data += *byte;
      used = 3;
    } else if (text.starts_with("=\r\n")) {
      used = 3;
    } else if (text.starts_with("=\n")) {
      used = 2;
    } else {
      data += '=';
    }
    text.remove_prefix(used);
  }
  data += text;
  return data;
}

}  // namespace ombrelin
