#include "protocols/dav/files/message_part.h"

#include "formats/mime/header_block.h"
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
  auto text = ReadFile(path_);
  if (!text) return false;
  LineReader lines(*text);
  const HeaderBlock headers = ReadHeaderBlock(lines);
  if (!headers.Ended) return true;
  if (!headers.Boundary.empty()) {
    result_ = CollectParts(lines, headers.Boundary, GetMessagePartAllocationUnit());
  } else {
    // The file's own text without its header block, so that a large body is not held twice.
    text->erase(0, text->size() - lines.Rest().size());
    result_ = *std::move(text);
  }
  return true;
}

bool MESSAGEOBJECTTYPE::FetchMessagePart(std::string_view section, const PieceTaker& take) {
  result_.reset();
  header_lines_.reset();
  if (!EqualsNoCase(section, "TEXT")) return false;
  std::optional<FileResult<File>> own;
  if (!file_ && !*(own = File::Open(path_, OpenMode::Read))) return false;
  const File* file = file_ ? file_ : &**own;
  const size_t unit = GetMessagePartAllocationUnit();
  auto piece = file->ReadAt(0, unit);
  if (!piece) return false;
  if (const MessagePieces start = SplitMessage(*piece); !start.EmptyLine.empty()) {
    header_lines_ = Concat(start.Headers, start.EmptyLine);
  }
  LineReader lines(*piece);
  const HeaderBlock headers = ReadHeaderBlock(lines);
  const bool read_whole = piece->size() < unit;
  if (!headers.Boundary.empty() || (!headers.Ended && !read_whole)) {
    if (!FetchMessagePart(section) || !result_) return false;
    take(*result_);
    result_.reset();
    return true;
  }
  if (!headers.Ended) return false;
  take(lines.Rest());
  for (int64_t offset = std::ssize(*piece); piece->size() == unit; offset += std::ssize(*piece)) {
    piece = file->ReadAt(offset, unit);
    if (!piece) return false;
    if (!piece->empty()) take(*piece);
  }
  return true;
}

}  // namespace ombrelin
