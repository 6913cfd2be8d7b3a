#include "formats/mime/boundary_list.h"

#include "foundation/charsets.h"
#include "foundation/strings.h"
#include "foundation/transfer_encoding.h"

namespace ombrelin {
namespace {

struct Delimiter {
  std::string_view Before;  // with the line end that belongs to the delimiter
  std::string_view Line;
  std::string_view After;
  bool Closes = false;
};

// The first line that is the delimiter, and not just a line that starts like it.
std::optional<Delimiter> FindDelimiter(std::string_view text, std::string_view boundary) {
  for (std::string_view rest = text; !rest.empty();) {
    const std::string_view line = TakeLine(rest);
    if (!line.starts_with("--") || !line.substr(2).starts_with(boundary)) continue;
    const std::string_view tail = line.substr(2 + boundary.size());
    const bool closes = tail.starts_with("--");
    if (closes || TrimLeft(tail).empty())
      return Delimiter{text.substr(0, line.data() - text.data()), line, rest, closes};
  }
  return std::nullopt;
}

LocatedSection Locate(std::string_view text, std::string_view enclosing_boundary) {
  const MessagePieces pieces = SplitMessage(text);
  LocatedSection part{GetBoundaryElements(pieces.Headers), pieces};
  if (part.Section.ContentType.empty()) part.Section.ContentType = "text/plain";
  part.Section.EnclosingBoundary = enclosing_boundary;
  return part;
}

// Each function answers whether the walk may go on.
class MultipartWalk {
 public:
  explicit MultipartWalk(Framing framing) : framing_(framing) {}

  BoundaryList Run(std::string_view message) && {
    LocatedSection whole = Locate(message, "");
    list_.Complete = !whole.Pieces.EmptyLine.empty() && Visit(std::move(whole), 0, Ending::Found);
    return std::move(list_);
  }

 private:
  enum class Ending { Found, Missing };

  bool Visit(LocatedSection part, int depth, Ending ending) {
    part.Section.Size = part.Pieces.Body.size();
    if (ContainsNoCase(part.Section.ContentType, "multipart/")) return VisitContainer(std::move(part), depth);
    part.Section.PartIndex = ++last_index_;
    if (ending == Ending::Found) return Add(std::move(part));
    list_.Unfinished = std::move(part);
    return false;
  }

  bool VisitContainer(LocatedSection container, int depth) {
    if (depth == kMaxMultipartDepth || container.Section.Boundary.empty()) return false;
    if (framing_ == Framing::Skip) return VisitChildren(container, depth + 1);
    container.Section.PartIndex = ++last_index_;
    container.Section.Kind = SectionKind::Container;
    return VisitChildren(container, depth + 1) && Add(std::move(container));
  }

  bool VisitChildren(const LocatedSection& container, int depth) {
    const std::string& boundary = container.Section.Boundary;
    auto delimiter = FindDelimiter(container.Pieces.Body, boundary);
    if (!delimiter || !AddFraming(SectionKind::Preamble, delimiter->Before, boundary)) return false;

    while (!delimiter->Closes) {
      const std::string_view rest = delimiter->After;
      delimiter = FindDelimiter(rest, boundary);
      LocatedSection part = Locate(delimiter ? delimiter->Before : rest, boundary);
      if (delimiter) part.Pieces.Body = WithoutLineEnd(part.Pieces.Body);
      if (!Visit(std::move(part), depth, delimiter ? Ending::Found : Ending::Missing) || !delimiter) return false;
    }
    return AddFraming(SectionKind::ClosingDelimiter, delimiter->Line, boundary);
  }

  bool AddFraming(SectionKind kind, std::string_view text, const std::string& boundary) {
    if (framing_ == Framing::Skip || text.empty()) return true;
    const std::string_view start = text.substr(0, 0);
    return Add({{.EnclosingBoundary = boundary, .Kind = kind, .Size = text.size()}, {start, start, text}});
  }

  bool Add(LocatedSection part) {
    if (list_.Parts.size() == kMaxMimeParts) return false;
    list_.Parts.push_back(std::move(part));
    return true;
  }

  Framing framing_;
  BoundaryList list_;
  int last_index_ = 0;
};

}  // namespace

BoundaryList GetBoundaryList(std::string_view message, Framing framing) { return MultipartWalk(framing).Run(message); }

BodySection ExtractContent(const LocatedSection& part, BodyDecoding decoding, std::string_view target_charset) {
  BodySection content = part.Section;
  content.TransferEncoding = part.Section.GetTransferEncoding();

  std::optional<std::string> decoded;
  if (decoding == BodyDecoding::Decode && !IsPlainTransferEncoding(content.TransferEncoding)) {
    decoded = MIMEUtility_Convert_Encoding(part.Pieces.Body, content.TransferEncoding, "");
  }
  if (decoded) content.TransferEncoding.clear();
  content.Body = decoded ? std::move(*decoded) : std::string(part.Pieces.Body);

  const bool is_text = content.IsTextualContent() && IsPlainTransferEncoding(content.TransferEncoding);
  if (is_text && !target_charset.empty() && !content.Charset.empty()) {
    if (auto converted = ConvertCharset(content.Charset, content.Body, target_charset)) {
      content.Body = std::move(*converted);
      content.Charset = target_charset;
    }
  }
  return content;
}

}  // namespace ombrelin
