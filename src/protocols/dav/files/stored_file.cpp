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

FileResult<StoredFileWriter> StoredFileWriter::Begin(std::string_view path, std::string_view client_name,
                                                     const ReplaceOptions& options) {
  auto copy = WorkingCopy::Begin(path, options);
  if (!copy) return copy.Error();
  copy->Write(StoredFileHeader(client_name, std::nullopt));
  return StoredFileWriter(*std::move(copy));
}

// Whole lines only, so that the pieces wrap as the whole would, and a few at a time, so that a large piece is not
// encoded whole.
void StoredFileWriter::Write(std::string_view data) {
  if (!rest_.empty()) {
    const std::string_view taken = data.substr(0, kBase64BytesPerLine - rest_.size());
    rest_.append(taken);
    data.remove_prefix(taken.size());
    if (rest_.size() < kBase64BytesPerLine) return;
    WriteLines(rest_);
    rest_.clear();
  }
  constexpr size_t kPiece = kBase64BytesPerLine * 1024;
  const size_t whole = data.size() - data.size() % kBase64BytesPerLine;
  for (size_t start = 0; start < whole; start += kPiece) {
    WriteLines(data.substr(start, std::min(kPiece, whole - start)));
  }
  rest_.assign(data.substr(whole));
}

void StoredFileWriter::WriteLines(std::string_view data) {
  text_.assign(has_lines_ ? "\r\n" : "");
  AppendWrappedBase64(text_, data);
  copy_.Write(text_);
  has_lines_ = true;
}

void StoredFileWriter::Finish() {
  if (!rest_.empty()) WriteLines(rest_);
  rest_.clear();
}

FileStatus StoredFileWriter::Commit() {
  Finish();
  return copy_.Commit();
}

FileStatus StoredFileWriter::FlushAhead(FileTime modified) {
  Finish();
  return copy_.FlushAhead(modified);
}

FileStatus StoredFileWriter::CommitLeavingDirectory(std::string_view path, FileTime modified, bool new_name) {
  Finish();
  return copy_.CommitLeavingDirectory(path, modified, new_name);
}

FileStatus WriteStoredFile(std::string_view path, std::string_view client_name, std::string_view data,
                           const ReplaceOptions& options) {
  auto writer = StoredFileWriter::Begin(path, client_name, options);
  if (!writer) return writer.Error();
  writer->Write(data);
  return writer->Commit();
}

}  // namespace ombrelin
