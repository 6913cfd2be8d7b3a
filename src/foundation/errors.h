// The library's exception, the event log, and the one guard that reports what was thrown.
#pragma once

#include <cstdint>
#include <exception>
#include <source_location>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/process.h"

namespace ombrelin {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message, std::source_location where = std::source_location::current());
  Exception(std::string message, std::string file, int line);

  const std::string& message() const { return message_; }
  const std::string& file() const { return file_; }
  int line() const { return line_; }

  /// "message (file:line)", less whatever is not set.
  std::string description() const;

  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
  std::string file_;
  int line_;
};

/// A failure that a component outside the library, such as a provider, reported with a code of its own.
class ComError : public std::exception {
 public:
  ComError(uint32_t code, const std::string& meaning, const std::string& source, const std::string& description);

  /// The lines "Code = 0x", "Code meaning = ", "Source = " and "Error Description = ".
  const char* what() const noexcept override { return lines_.c_str(); }

 private:
  std::string lines_;
};

inline constexpr uint32_t kGeneralEventId = 0x40000001;

/// Writes one event. An empty source stands for "Tessaroute".
void RaiseError(EventType type, std::string_view message, std::string_view source = {},
                uint32_t event_id = kGeneralEventId);

/// The name under which events introduce this process.
void SetServiceDisplayName(std::string_view name);

/// Sends the exception that is being handled to the event log and the debug log, in the fixed form for its kind and
/// under the name of the function at `where`. Only for use inside a catch block.
void ReportCurrentException(std::source_location where = std::source_location::current()) noexcept;

/// Runs `body`. What it throws is reported, and `failure` returned instead:
///
///     return Guarded(false, [&] { ... });
template <typename Body>
std::invoke_result_t<Body> Guarded(std::type_identity_t<std::invoke_result_t<Body>> failure, Body&& body,
                                   std::source_location where = std::source_location::current()) {
  try {
    return body();
  } catch (...) {
    ReportCurrentException(where);
    return failure;
  }
}

/// The same for a body without a result.
template <typename Body>
void Guarded(Body&& body, std::source_location where = std::source_location::current()) {
  try {
    body();
  } catch (...) {
    ReportCurrentException(where);
  }
}

/// Runs `body`. What it throws is reported and passed on to the caller.
template <typename Body>
decltype(auto) Reported(Body&& body, std::source_location where = std::source_location::current()) {
  try {
    return body();
  } catch (...) {
    ReportCurrentException(where);
    throw;
  }
}

}  // namespace ombrelin
