// An answer on its way to the client, and what its header says of the connection.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace ombrelin::host {

/// The library's buffer, sent as it is, or a text of the host's own.
class AnswerText {
 public:
  AnswerText() = default;
  explicit AnswerText(std::string text) : own_(std::move(text)) {}
  /// Takes over a buffer that `ProcessHTTPMessage` returned; it is released with `FreeHTTPResponse`.
  AnswerText(char* library_buffer, size_t length);

  std::string_view View() const { return library_ ? std::string_view(library_.get(), length_) : own_; }

 private:
  struct Release {
    void operator()(char* buffer) const;
  };

  std::unique_ptr<char, Release> library_;
  size_t length_ = 0;
  std::string own_;
};

/// Where an answer's "Connection" line lies, as offsets into it: an empty span after the status line when it has
/// none.
struct ConnectionLine {
  size_t Begin = 0;
  size_t End = 0;
  bool KeepsAlive = false;  ///< It names "keep-alive".
};

ConnectionLine FindConnectionLine(std::string_view answer);

}  // namespace ombrelin::host
