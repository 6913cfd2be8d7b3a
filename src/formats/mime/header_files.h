// Reads and sets the headers of a message file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ombrelin {

class File;

/// The header block with the empty line that ends it. Little more of the file is read.
/// Nothing when the file cannot be read or has no empty line.
std::optional<std::string> GetHeadersFromFile(std::string_view path);

/// The same from a file that is open.
std::optional<std::string> GetHeadersFromFile(const File& file);

/// The value of a header that starts within the first `max_lines` lines, with its continuation lines.
std::optional<std::string> GetHeaderValueFromFile(std::string_view path, std::string_view name,
                                                  std::size_t max_lines = std::string_view::npos);

/// The same from the start of a message file already read, up to and with its empty line.
std::optional<std::string> GetHeaderValueFromLines(std::string_view lines, std::string_view name,
                                                   std::size_t max_lines = std::string_view::npos);

enum class MissingMessageFile { Fail, Create };

/// Replaces a header or adds it as the last one; line breaks in the value are dropped. A created file holds that one
/// line. False, with the file as it was, when it cannot be read or replaced.
[[nodiscard]] bool SetMessageHeader(std::string_view path, std::string_view name, std::string_view value,
                                    MissingMessageFile missing = MissingMessageFile::Fail);

}  // namespace ombrelin
