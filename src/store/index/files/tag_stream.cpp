#include "store/index/files/tag_stream.h"

#include <algorithm>
#include <utility>

namespace ombrelin {

std::optional<StreamedTag> TagStream::Next() {
  do {
    const std::string_view rest = std::string_view(buffer_).substr(position_);
    const size_t open = rest.find('<');
    const size_t close = rest.find('>', open);
    if (close != std::string_view::npos) {
      const int64_t offset = buffer_offset_ + static_cast<int64_t>(position_ + open);
      position_ += close + 1;
      return StreamedTag{rest.substr(0, open), rest.substr(open + 1, close - open - 1), offset};
    }
  } while (ReadMore());
  return std::nullopt;
}

bool TagStream::ReadMore() {
  buffer_.erase(0, position_);
  buffer_offset_ += static_cast<int64_t>(std::exchange(position_, 0));

  // Doubling keeps a very long value from being searched over and over.
  const auto block =
      file_.ReadAt(buffer_offset_ + static_cast<int64_t>(buffer_.size()), std::max(block_size_, buffer_.size()));
  status_ = block.Error();
  if (!block || block->empty()) return false;
  buffer_ += *block;
  return true;
}

}  // namespace ombrelin
