// A file as a sequence of tags, each with the text before it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace ombrelin {

/// The views last until the next tag is read.
struct StreamedTag {
  std::string_view TextBefore{};  ///< still escaped
  std::string_view Content{};     ///< what stands between "<" and ">"
  int64_t Offset = 0;             ///< of its "<"

  int64_t End() const { return Offset + static_cast<int64_t>(Content.size()) + 2; }
};

/// Holds only a block of the file at a time, or as much as one tag and its text need.
class TagStream {
 public:
  TagStream(const File& file, size_t block_size) : file_(file), block_size_(block_size) {}

  /// Nothing at the end of the file, and after a failed read.
  std::optional<StreamedTag> Next();

  FileStatus Status() const { return status_; }

 private:
  bool ReadMore();

  const File& file_;
  size_t block_size_;
  std::string buffer_;
  int64_t buffer_offset_ = 0;
  size_t position_ = 0;
  FileStatus status_;
};

}  // namespace ombrelin
