// A request's body that a handler stores as it arrives, instead of the record holding it whole.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/clock.h"
#include "platform/file_status.h"

namespace ombrelin {

/// Made by the handler that will serve the request, before its body comes, and handed each piece as the host reads
/// it. The request's road owns it; one thread at a time uses it.
class ArrivingBody {
 public:
  virtual ~ArrivingBody() = default;

  /// Stores the next piece. A failure is remembered and reported by `Keep`.
  void Add(std::string_view piece) {
    received_ += static_cast<int64_t>(piece.size());
    Store(piece);
  }

  int64_t Received() const { return received_; }

  /// The file that it is being stored as.
  virtual std::string_view Path() const = 0;

  /// Puts what came on the disk with `modified` as its time, before the name that it is kept under is known.
  [[nodiscard]] virtual FileStatus Flush(FileTime modified) = 0;

  /// Makes what came the file `path`, which lies beside `Path()`, with `modified` as its time; with `new_name`, a
  /// name just made up. The directory's flush is the caller's. Without this call nothing of it is kept.
  [[nodiscard]] virtual FileStatus Keep(std::string_view path, FileTime modified, bool new_name) = 0;

  /// All that the file holds, once flushed, where the body keeps it: small enough to have been written in one piece.
  virtual std::optional<std::string_view> WrittenWhole() const { return std::nullopt; }

 protected:
  virtual void Store(std::string_view piece) = 0;

 private:
  int64_t received_ = 0;
};

}  // namespace ombrelin
