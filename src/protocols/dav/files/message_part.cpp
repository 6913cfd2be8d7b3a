#include "protocols/dav/files/message_part.h"

#include "foundation/settings.h"
#include "foundation/strings.h"
#include "platform/ascii.h"
#include "platform/file.h"

namespace ombrelin {
namespace {

constexpr size_t kMaxLineLength = 2047;

/// Gives the lines of a text as they would be read with a buffer of 2048 bytes: longer ones in pieces.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}
  std::optional<std::string_view> Next() {
    if (text_.empty()) return std::nullopt;
    const size_t end = std::min(text_.find('\n'), kMaxLineLength - 1);
    const std::string_view line = text_.substr(0, end == npos ? text_.size() : end + 1);
    text_.remove_prefix(line.size());
    return line;
  }
  std::string_view Rest() const { return text_; }

 private:
  std::string_view text_;
};

bool IsHeaderEnd(std::string_view line) { return line.starts_with('\r') || line.starts_with('\n'); }

struct HeaderBlock {
  bool Ended = false;      ///< by an empty line
  std::string Boundary{};  ///< of a multipart message; empty for any other
};

HeaderBlock ReadHeaderBlock(LineReader& lines) {
  bool is_multipart = false;
  HeaderBlock block;
  std::string& boundary = block.Boundary;
  while (const auto line = lines.Next()) {
    if (IsHeaderEnd(*line)) {
      block.Ended = true;
      break;
    }
    if (StartsWithNoCase(*line, "Content-Type:")) {
      const std::string_view type = TrimLeft(line->substr(13), kBlanks);
      is_multipart = StartsWithNoCase(type, "multipart");
    }
    if (!is_multipart) continue;
    const bool continues = line->starts_with(' ') || line->starts_with('\t');
    if (!StartsWithNoCase(*line, "Content-Type:") && !continues) continue;
    size_t at = stristr(*line, "boundary=");
    size_t skip = 9;
    if (at == npos) {
      at = stristr(*line, "boundary =");
      skip = 10;
    }
    if (at == npos) continue;
    const std::string_view value = TrimLeft(line->substr(at + skip), " ");
    boundary = std::string(TerminateAtChar(Trim(TerminateAtChar(TerminateAtChar(value, ';'), '\r')), '"'));
    if (value.starts_with('"')) boundary = std::string(TerminateAtChar(value.substr(1), '"'));
  }
  if (!is_multipart) boundary.clear();
  return block;
}

std::string CollectParts(LineReader& lines, std::string_view boundary, size_t preamble_limit) {
  const std::string delimiter = Concat("--", boundary);
  const std::string closing = Concat(delimiter, "--");
  std::string collected;
  bool in_parts = false;
  while (const auto line = lines.Next()) {
    if (!in_parts && line->starts_with(delimiter)) in_parts = true;
    if (in_parts || collected.size() + line->size() <= preamble_limit) collected += *line;
    if (in_parts && line->starts_with(closing)) break;
  }
  return collected;
}

}  // namespace

size_t GetMessagePartAllocationUnit() {
  static const size_t unit = [] {
    const auto value = GetRegistryWord(kStoreProviderKey, "Message Part Allocation Unit");
    if (!value) return size_t{131072};
    return *value < 1024 ? size_t{65536} : size_t{*value};
  }();
  return unit;
}

bool MESSAGEOBJECTTYPE::FetchMessagePart(std::string_view section) {
  result_.reset();
  if (!EqualsNoCase(section, "TEXT")) return false;
  const auto text = ReadFile(path_);
  if (!text) return false;
  LineReader lines(*text);
  const HeaderBlock headers = ReadHeaderBlock(lines);
  if (!headers.Ended) return true;
  result_ = headers.Boundary.empty() ? std::string(lines.Rest())
                                     : CollectParts(lines, headers.Boundary, GetMessagePartAllocationUnit());
  return true;
}

}  // namespace ombrelin
