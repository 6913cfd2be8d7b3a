// Sends a file of the file area: the decoded content of its stored message, whole or one range of it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "http/request_record.h"
#include "http/response.h"
#include "platform/file.h"

namespace ombrelin {

/// The bytes that a "Range:" header asks for. A missing end means the end of the file; a missing start, the last
/// `End` bytes.
struct ByteRange {
  std::optional<int64_t> Start;
  std::optional<int64_t> End;
};

/// One range of "bytes=first-last"; nothing without the header, for another unit, or for several ranges, which get
/// the whole file.
std::optional<ByteRange> ParseRangeHeader(const MESSAGECOMMANDPACK& command);

struct StoredFile {
  std::string_view Path;
  const File* Opened = nullptr;  ///< when given, the file open as it was found, which is read instead of the path
  const FileInfo& Version;       ///< as the file was found, before anything was read from it
  std::string_view EntityTag;    ///< without its quotes
  std::string_view FileName;     ///< when given, the file is offered as an attachment
  bool HeadersOnly = false;
  std::optional<ByteRange> Range;
};

/// 200 with the whole file, 206 with a range of it, 416 for a range that starts past its end, 404 with the services
/// page when it cannot be read, 500 when it is no stored file at all. The content type is the stored one.
HttpResponse DAV_SendFile(const MESSAGECOMMANDPACK& command, const StoredFile& file);

/// The content of a stored file, through the process's cache; null when it cannot be read or holds no body.
std::shared_ptr<const std::string> ReadStoredFileContent(std::string_view path);

/// The same for the version of the file that was found, read from `opened` when it is given.
std::shared_ptr<const std::string> ReadStoredFileContent(std::string_view path, const FileInfo& version,
                                                         const File* opened = nullptr);

}  // namespace ombrelin
