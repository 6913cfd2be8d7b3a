// One part of a MIME message.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ombrelin {

enum class SectionKind {
  Ordinary = 0,
  PlainText = 1,
  Html = 2,
  Calendar = 3,
  MimeMessage = 4,
  Preamble = 50,
  ClosingDelimiter = 100,
  Container = 200,
};

struct BodySection {
  std::string TransferEncoding{};  ///< That of `Body`; empty once it is decoded.
  std::string Charset{};
  std::string Body{};
  std::string ContentType{};        ///< Without parameters.
  std::string HeaderText{};         ///< The header block, without the line end of its last line.
  std::string Disposition{};        ///< Without parameters.
  std::string EnclosingBoundary{};  ///< That of the multipart which holds this part.
  std::string Boundary{};           ///< Its own, when it is a multipart.
  std::string ContentId{};          ///< Without angle brackets.
  SectionKind Kind = SectionKind::Ordinary;
  std::string DisplayName{};  ///< The best file name for the user. It may still hold encoded words.
  std::string Name{};         ///< The "name" parameter.
  std::string Filename{};     ///< The "filename" parameter.
  int PartIndex = 0;          ///< Counted from 1 over the whole message.
  std::size_t Size = 0;       ///< The length of the body as it stands in the message.

  /// The transfer encoding; "7Bit" when there is none.
  std::string_view GetTransferEncoding() const;

  /// Whether the content type is empty or begins with "text" or "html".
  bool IsTextualContent() const;

  /// Whether the disposition holds "attachment".
  bool IsMarkedAsAttachment() const;

  /// The body decoded from its transfer encoding, or as it is when that cannot be done.
  std::string GetBinaryData() const;

  /// Encodes data as the body. False, and no change, for an unknown encoding.
  bool SetBinaryData(std::string_view data, std::string_view encoding = "quoted-printable");

  /// The part as UTF-8 text: its content type and transfer encoding, an empty line and the body.
  std::string Serialise(std::string_view line_delimiter = "\r\n") const;
};

/// A part with the fields that its header block gives, and no body.
BodySection GetBoundaryElements(std::string_view header_text);

}  // namespace ombrelin
