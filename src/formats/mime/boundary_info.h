// One whole message, held for reading. To build a message, see message_draft.h.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/mime/boundary_list.h"
#include "formats/mime/header_collection.h"
#include "formats/mime/header_values.h"

namespace ombrelin {

/// Whether a message whose first line ends in a bare line feed is rewritten with CR LF.
enum class LineFeeds { Keep, Normalise };

/// Whether a missing text or HTML alternative is made from the other one.
enum class MissingAlternative { LeaveEmpty, Convert };

/// Copies share the text. The parts are found on first need, so one object serves one thread at a time.
class BoundaryInfo {
 public:
  explicit BoundaryInfo(std::string content = {}, LineFeeds line_feeds = LineFeeds::Keep);

  /// The message in a file; nothing when the file is empty or cannot be read.
  static std::optional<BoundaryInfo> Load(std::string_view path, LineFeeds line_feeds = LineFeeds::Normalise);

  const std::string& Content() const { return *content_; }
  LineEndingKind LineEnding() const { return GetLineEndingKind(Content()); }

  /// The header block without its end marker; empty when the message has no empty line.
  std::string_view Fetch_Header() const;
  HeaderCollection Fetch_HeadersCollection(EncodedWords words = EncodedWords::Keep) const;

  /// The parts, without framing. They point into this object's text.
  const BoundaryList& Fetch_BoundaryList() const;

  /// The first part of that content type that is not marked as an attachment, as `ExtractContent` gives it.
  std::optional<BodySection> FindBoundarySectionByContentType(std::string_view content_type, BodyDecoding decoding,
                                                              std::string_view charset) const;

  /// The part with that index, as `ExtractContent` gives it.
  std::optional<BodySection> FindBoundarySectionByIndex(int index, BodyDecoding decoding,
                                                        std::string_view charset) const;

  /// The plain-text or HTML alternative, with its kind set; in UTF-8 when decoded.
  std::optional<BodySection> Fetch_Text(BodyDecoding decoding) const;
  std::optional<BodySection> Fetch_HTML(BodyDecoding decoding) const;

  /// The decoded text or HTML for display; empty when there is none.
  std::string GetTextContent(std::string_view charset = "UTF-8",
                             MissingAlternative missing = MissingAlternative::Convert) const;
  std::string GetHTMLContent(std::string_view charset = "UTF-8",
                             MissingAlternative missing = MissingAlternative::Convert) const;

  /// The attachments in order, still encoded: ready to be listed or put into a `MessageDraft`.
  std::vector<BodySection> Fetch_AttachmentsIntoList(AttachmentRule rule) const;

 private:
  std::shared_ptr<const std::string> content_;
  mutable std::optional<BoundaryList> parts_;
};

}  // namespace ombrelin
