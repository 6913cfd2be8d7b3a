// What the protocol handlers ask of one stored or submitted message: its body, its attachments, a header less.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/mime/boundary_info.h"

namespace ombrelin {

/// Belongs to one thread. Until something is loaded it holds an empty message.
class MessageParser {
 public:
  /// Loads a file as it is. False when it is missing or empty.
  [[nodiscard]] bool LoadFile(std::string_view path);
  void LoadBuffer(std::string text, LineFeeds line_feeds = LineFeeds::Normalise);

  const std::string& GetContent() const { return message_.Content(); }

  /// The loaded message, for its text, HTML and headers.
  const BoundaryInfo& Message() const { return message_; }

  /// Removes every header of that name. False when there was none.
  bool RemoveHeader(std::string_view name);

  /// The first part whose content type begins with the given one, with its kind set; nothing when there is none or it
  /// is marked as an attachment. Failing "text/plain", "text/html" is tried. The charset is not converted.
  std::optional<BodySection> GetBodySection(std::string_view content_type, BodyDecoding decoding) const;

  /// The decoded UTF-8 body of the wanted kind (`Html`, or else plain text). When the message has only the other
  /// kind, that is given: converted on request, else with its own kind. Nothing when both are empty.
  std::optional<BodySection> GetDisplayBody(SectionKind wanted, MissingAlternative missing) const;

  /// `GetDisplayBody` of a message file.
  static std::optional<BodySection> GetBodySectionFromFile(std::string_view path, SectionKind wanted,
                                                           MissingAlternative missing);

  /// The parts that are marked as attachments or are not textual, still encoded.
  std::vector<BodySection> GetAttachmentList() const;

 private:
  BoundaryInfo message_;
};

/// The part of a message file with the given `PartIndex`: see its `Body`, `ContentType` and `GetTransferEncoding`.
/// The caller builds the path from checked names.
std::optional<BodySection> GetAttachment_Ex(std::string_view path, int part_index, BodyDecoding decoding);

}  // namespace ombrelin
