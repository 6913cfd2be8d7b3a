#include "protocols/dav/files/file_sender.h"

#include "formats/mime/header_files.h"
#include "foundation/base64.h"
#include "foundation/file_data_cache.h"
#include "foundation/files.h"
#include "foundation/printf.h"
#include "foundation/strings.h"
#include "http/plain_answers.h"
#include "platform/file_system.h"
#include "platform/process.h"
#include "protocols/dav/files/message_part.h"
#include "protocols/dav/framework/send_file.h"

namespace ombrelin {
namespace {

constexpr std::string_view kDefaultType = "application/octet-stream";

std::string ContentTypeOf(const std::optional<std::string>& value) {
  if (!value) return std::string(kDefaultType);
  const std::string_view type = TerminateAtChar(TerminateAtChar(TrimLeft(*value), ';'), ' ');
  return Contains(type, "/") ? StripLineBreaks(Trim(type)) : std::string(kDefaultType);
}

// Kept beside the file's content, under a name that no path can have, so that a download of a file that was read
// before does not open it again.
std::string ContentTypeKey(std::string_view path) { return Concat(path, ":Content-Type"); }

std::shared_ptr<const std::string> StoredContentType(std::string_view path, const FileInfo& version) {
  const std::string key = ContentTypeKey(path);
  if (auto cached = FileCacher().GetFileFromCacheByPathKeyAsString(key, version)) return cached;
  auto type = std::make_shared<const std::string>(ContentTypeOf(GetHeaderValueFromFile(path, "Content-Type")));
  FileCacher().AddFileToCacheByPathKey(key, version, type);
  return type;
}

/// The first and last byte of the range within a file of `length` bytes; nothing when it cannot be satisfied.
std::optional<std::pair<int64_t, int64_t>> Satisfy(const ByteRange& range, int64_t length) {
  if (!range.Start) {
    const int64_t count = std::min(range.End.value_or(0), length);
    if (count <= 0) return std::nullopt;
    return std::pair(length - count, length - 1);
  }
  if (*range.Start >= length) return std::nullopt;
  return std::pair(*range.Start, std::min(range.End.value_or(length - 1), length - 1));
}

}  // namespace

std::optional<ByteRange> ParseRangeHeader(const MESSAGECOMMANDPACK& command) {
  const auto header = command.Header("Range");
  if (!header) return std::nullopt;
  const auto ranges = FindAfterSubString(*header, "bytes=", kBlanks);
  if (!ranges || Contains(*ranges, ",")) return std::nullopt;
  const auto parts = SplitOnce(Trim(*ranges), "-");
  if (!parts) return std::nullopt;
  const auto first = parts->first.empty() ? std::nullopt : ParseInteger(Trim(parts->first));
  const auto last = parts->second.empty() ? std::nullopt : ParseInteger(Trim(parts->second));
  if ((!parts->first.empty() && !first) || (!parts->second.empty() && !last) || (!first && !last)) return std::nullopt;
  if (first && last && *last < *first) return std::nullopt;
  return ByteRange{first, last};
}

std::shared_ptr<const std::string> ReadStoredFileContent(std::string_view path) {
  const auto version = GetFileInfo(path);
  return version ? ReadStoredFileContent(path, *version) : nullptr;
}

std::shared_ptr<const std::string> ReadStoredFileContent(std::string_view path, const FileInfo& version,
                                                         const File* opened) {
  if (auto cached = FileCacher().GetFileFromCacheByPathKeyAsString(path, version)) return cached;
  MESSAGEOBJECTTYPE message;
  message.SetFileName(path);
  if (opened) message.SetFile(*opened);
  // Decoded as it is read, so that only the file is ever whole in memory, not its base64 text as well.
  std::string decoded;
  decoded.reserve(static_cast<size_t>(version.Size) / 4 * 3 + 3);
  Base64Decoder decoder(decoded);
  if (!message.FetchMessagePart("TEXT", [&](std::string_view piece) { decoder.Add(piece); })) return nullptr;
  if (const auto& lines = message.HeaderLines()) {
    const auto type =
        std::make_shared<const std::string>(ContentTypeOf(GetHeaderValueFromLines(*lines, "Content-Type")));
    FileCacher().AddFileToCacheByPathKey(ContentTypeKey(path), version, type);
  }
  if (!decoder.Finish() || decoded.empty()) {
    // Not base64: the section's text is the file.
    std::string().swap(decoded);
    if (!message.FetchMessagePart("TEXT") || !message.Result()) return nullptr;
    decoded = *message.TakeResult();
  }
  auto content = std::make_shared<const std::string>(std::move(decoded));
  FileCacher().AddFileToCacheByPathKey(path, version, content);
  return content;
}

HttpResponse DAV_SendFile(const MESSAGECOMMANDPACK& command, const StoredFile& file) {
  const auto content = ReadStoredFileContent(file.Path, file.Version, file.Opened);
  if (!content && !FileExists(file.Path)) return NotFoundResponse(command);
  if (!content) {
    WriteStandardOutput(
        Printf("WARNING: An invalid message part size was detected when parsing requested message "
               "file %s. The reported size was: %ld\n",
               file.Path, 0L));
    return TQ_HTTP_Response(&command, kHttpInternalError);
  }
  const int64_t length = static_cast<int64_t>(content->size());
  std::optional<std::pair<int64_t, int64_t>> range;
  if (file.Range) {
    range = Satisfy(*file.Range, length);
    if (!range) {
      return HttpResponse("HTTP/1.1 416 Range Not Satisfiable")
          .StandardHeaders(command)
          .Header("Content-Range", Printf("bytes */%lld", static_cast<long long>(length)));
    }
  }
  const auto [start, last] = range.value_or(std::pair<int64_t, int64_t>(0, length - 1));
  const size_t count = static_cast<size_t>(std::max<int64_t>(last - start + 1, 0));

  HttpResponse response(range ? "HTTP/1.1 206 Partial Content" : kHttpOk);
  response.ConnectionKeepAlive(command).Header("Content-Type", *StoredContentType(file.Path, file.Version));
  if (!file.FileName.empty()) {
    response.Header("Content-Disposition", "attachment;filename=" + QuoteHeaderParameter(file.FileName));
  }
  if (range) {
    response.Header("Content-Range", Printf("bytes %lld-%lld/%lld", static_cast<long long>(start),
                                            static_cast<long long>(last), static_cast<long long>(length)));
  }
  if (file.HeadersOnly) {
    response.ContentLength(count);
  } else {
    response.Body(SharedBody{content, std::string_view(*content).substr(static_cast<size_t>(start), count)});
  }
  return response.Header("ETag", QuoteHeaderParameter(file.EntityTag));
}

}  // namespace ombrelin
