// Builds a MIME message from a text, an HTML alternative and attachments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "formats/mime/body_section.h"
#include "formats/mime/header_block.h"

namespace ombrelin {

struct MessageDraft {
  std::string HeaderText{};                ///< Its Content-Type and Content-Transfer-Encoding are replaced.
  BodySection Text{};                      ///< UTF-8. Absent while its content type is empty.
  BodySection Html{};                      ///< Likewise.
  std::vector<BodySection> Attachments{};  ///< Each is written as its `HeaderText` and its `Body`.
  LineEndingKind LineEnding = LineEndingKind::CrLf;

  /// Sets an alternative from UTF-8 text, encoded as quoted-printable. An empty text removes it.
  void SetText(std::string_view text);
  void SetHtml(std::string_view html);

  /// Makes one alternative from the other.
  void Update_TextBoundaryFromHTML();
  void Update_HTMLBoundaryFromText();
};

/// The message: multipart/mixed around a multipart/alternative and the attachments, or an empty text/plain message
/// for a draft without content. A text without HTML gets HTML made from it. The boundaries are "_ABC_MIXED" and
/// "_ABC_ALTERNATE" unless the content holds them.
std::string GenerateContent_MIME(MessageDraft draft);

}  // namespace ombrelin
