// An answer on its way to the client, and what its header says of the connection.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "ombrelin/ombrelin.h"

namespace ombrelin::host {

/// The library's answer, sent as it is, or a text of the host's own.
class AnswerText {
 public:
  AnswerText() = default;
  explicit AnswerText(std::string text) : own_(std::move(text)) {}
  /// Takes over what `ProcessHTTPMessageInParts` gave; it is released with `FreeHTTPAnswer`.
  explicit AnswerText(const OmbrelinAnswer& answer) : library_(new OmbrelinAnswer(answer)) {}

  /// The answer, or all of it but the body.
  std::string_view View() const {
    return library_ ? std::string_view(library_->Text, library_->TextLength) : std::string_view(own_);
  }
  /// What follows the text; mostly nothing.
  std::string_view Body() const {
    return library_ && library_->Body ? std::string_view(library_->Body, library_->BodyLength) : std::string_view();
  }

 private:
  struct Release {
    void operator()(OmbrelinAnswer* answer) const {
      FreeHTTPAnswer(answer);
      delete answer;
    }
  };

  std::unique_ptr<OmbrelinAnswer, Release> library_;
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
