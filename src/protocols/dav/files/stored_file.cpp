#include "protocols/dav/files/stored_file.h"

#include "foundation/base64.h"
#include "foundation/quoted_printable.h"
#include "foundation/strings.h"
#include "protocols/dav/files/content_types.h"

namespace ombrelin {
namespace {

std::string StoredFileHeader(std::string_view client_name, std::optional<std::string_view> content_type) {
  // The encoded word escapes every control byte, so the name cannot end a header line.
  const std::string name = StringToQP_UTF(client_name);
  const std::string type = StripLineBreaks(content_type.value_or(GetMimeTypeFromFilename(client_name)));
  return Concat("Subject: ", name, "\r\n", "Date: \r\n", "Content-Type: ", type, "; name=\"", name, "\"\r\n",
                "Content-Disposition: attachment; filename=\"", name, "\"\r\n",
                "Content-Transfer-Encoding: base64\r\n\r\n");
}

}  // namespace

std::string StringToQP_UTF(std::string_view name, Markup markup) {
  if (markup == Markup::Without) return Encode_QuotedPrintable(name, {.EncodeZeroBytes = true});
  return Concat("=?UTF-8?Q?", Encode_QuotedPrintable(name, {.EncodeZeroBytes = true, .UnderscoreForSpace = true}),
                "?=");
}

std::string RFC822_EncodeBuffer(std::string_view client_name, std::string_view data,
                                std::optional<std::string_view> content_type) {
  std::string text = StoredFileHeader(client_name, content_type);
  AppendWrappedBase64(text, data);
  return text;
}

FileStatus WriteStoredFile(std::string_view path, std::string_view client_name, std::string_view data,
                           const ReplaceOptions& options) {
  auto copy = WorkingCopy::Begin(path, options);
  if (!copy) return copy.Error();
  copy->Write(StoredFileHeader(client_name, std::nullopt));
  // Whole lines, so that the pieces wrap as the whole would.
  constexpr size_t kPiece = kBase64BytesPerLine * 1024;
  std::string text;
  for (size_t start = 0; start < data.size(); start += kPiece) {
    text.assign(start > 0 ? "\r\n" : "");
    AppendWrappedBase64(text, data.substr(start, kPiece));
    copy->Write(text);
  }
  return copy->Commit();
}

}  // namespace ombrelin
