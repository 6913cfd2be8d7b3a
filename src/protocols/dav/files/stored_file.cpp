#include "protocols/dav/files/stored_file.h"

#include <algorithm>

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

// Whole lines only, so that the pieces wrap as the whole would, and a batch at a time, so that a large piece is not
// encoded whole; the line that completes the bytes left from the last piece goes out with the lines after it, so
// that no write is small.
void StoredFileWriter::Write(std::string_view data) {
  std::string_view completed;
  if (!rest_.empty()) {
    const std::string_view taken = data.substr(0, kBase64BytesPerLine - rest_.size());
    rest_.append(taken);
    data.remove_prefix(taken.size());
    if (rest_.size() < kBase64BytesPerLine) return;
    completed = rest_;
  }
  constexpr size_t kBatch = kBase64BytesPerLine * 4096;
  const size_t whole = data.size() - data.size() % kBase64BytesPerLine;
  if (!completed.empty() || whole > 0) WriteLines(completed, data.substr(0, std::min(kBatch, whole)));
  for (size_t start = kBatch; start < whole; start += kBatch) {
    WriteLines({}, data.substr(start, std::min(kBatch, whole - start)));
  }
  rest_.assign(data.substr(whole));
}

// Into a buffer that only grows, so that no batch clears its room before encoding into it.
void StoredFileWriter::WriteLines(std::string_view first, std::string_view lines) {
  constexpr std::string_view kLineEnd = "\r\n";
  const size_t size = 2 * kLineEnd.size() + WrappedBase64Size(first.size()) + WrappedBase64Size(lines.size());
  if (text_.size() < size) text_.resize(size);
  char* const begin = text_.data();
  char* out = begin;
  for (const std::string_view part : {first, lines}) {
    if (part.empty()) continue;
    if (has_lines_) out = std::copy(kLineEnd.begin(), kLineEnd.end(), out);
    out = WriteWrappedBase64(part, out);
    has_lines_ = true;
  }
  copy_.Write(std::string_view(begin, static_cast<size_t>(out - begin)));
}

void StoredFileWriter::Finish() {
  if (!rest_.empty()) WriteLines(rest_, {});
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
