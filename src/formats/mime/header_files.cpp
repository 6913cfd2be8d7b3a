#include "formats/mime/header_files.h"

#include <algorithm>

#include "formats/mime/header_block.h"
#include "formats/mime/header_editing.h"
#include "foundation/printf.h"
#include "foundation/strings.h"
#include "platform/file.h"
#include "platform/process.h"

namespace ombrelin {
namespace {

constexpr size_t kFirstReadSize = 8192;

// The file up to and including its first empty line; all of it when it has none.
std::optional<std::string> ReadHeaderLines(const File& file) {
  for (size_t size = kFirstReadSize;; size *= 4) {
    const auto start = file.ReadAt(0, size);
    if (!start) return std::nullopt;
    const MessagePieces pieces = SplitMessage(*start);
    if (!pieces.EmptyLine.empty() || start->size() < size) return Concat(pieces.Headers, pieces.EmptyLine);
  }
}

std::optional<std::string> ReadHeaderLines(std::string_view path) {
  const auto file = File::Open(path, OpenMode::Read);
  if (!file) return std::nullopt;
  return ReadHeaderLines(*file);
}

}  // namespace

std::optional<std::string> GetHeadersFromFile(const File& file) {
  auto lines = ReadHeaderLines(file);
  if (!lines || !GetMessageHeaders(*lines)) return std::nullopt;
  return lines;
}

std::optional<std::string> GetHeadersFromFile(std::string_view path) {
  const auto file = File::Open(path, OpenMode::Read);
  if (!file) return std::nullopt;
  return GetHeadersFromFile(*file);
}

std::optional<std::string> GetHeaderValueFromFile(std::string_view path, std::string_view name, size_t max_lines) {
  return GetHeaderValueFromLines(ReadHeaderLines(path).value_or(""), name, max_lines);
}

std::optional<std::string> GetHeaderValueFromLines(std::string_view lines, std::string_view name, size_t max_lines) {
  const auto field = FindHeaderField(lines, name);
  if (!field) return std::nullopt;
  const size_t lines_before = std::count(lines.data(), field->Text.data(), '\n');
  if (lines_before >= max_lines) return std::nullopt;
  return stringVectorJoin(SplitHeaderValue(field->Value), "");
}

bool SetMessageHeader(std::string_view path, std::string_view name, std::string_view value,
                      MissingMessageFile missing) {
  // Begun before reading: writers of one file take turns, so neither undoes the other's change.
  auto copy = WorkingCopy::Begin(path);
  auto message = ReadFile(path);
  const bool create = missing == MissingMessageFile::Create && message.Error() == FileError::FileNotFound;
  if (!message && !create) {
    WriteStandardOutput(Printf("Error: Could not open message file for input. Error Code: %ld\r\n", message.Error()));
    return false;
  }
  if (!copy) {
    WriteStandardOutput(Printf("Error: Could not open message file for writing. Error Code: %ld\r\n", copy.Error()));
    return false;
  }

  copy->Write(SetOrAppendHeader(std::move(message).value_or(""), name, value));
  if (copy->Commit()) return true;
  WriteStandardOutput(
      "Could not remove original copy of message file. Check if file has readonly set or if there are permissions "
      "issues\r\n");
  return false;
}

}  // namespace ombrelin
