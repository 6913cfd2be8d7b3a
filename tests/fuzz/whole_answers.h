// What the targets that send whole requests through the exports demand of every answer.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ombrelin/ombrelin.h"
#include "platform/process.h"

namespace ombrelin {

/// Aborts when the outermost guard reports an exception: no handler may let one reach it. Only the guard's own report
/// counts: a request's text, which may hold the same words, is logged elsewhere.
inline void AbortOnGuardReport() {
  SetOutputHook([](OutputChannel channel, std::string_view text) {
    if (channel == OutputChannel::EventLog && text.find("\nTQHTTPS: WorkerThread (PHMFC)") != text.npos) {
      std::abort();
    }
  });
}

/// Aborts unless the answer is one HTTP message.
inline void ExpectHttpAnswer(std::string_view request) {
  char* response = nullptr;
  uint32_t length = 0;
  ProcessHTTPMessage(request.data(), request.size(), &response, &length, nullptr, nullptr);
  if (!std::string_view(response, length).starts_with("HTTP/1.1 ")) std::abort();
  FreeHTTPResponse(response);
}

}  // namespace ombrelin
