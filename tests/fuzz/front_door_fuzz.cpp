// Any bytes as a request, and its header block alone: each answer is one HTTP message, and no exception reaches the
// outermost guard.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ombrelin/ombrelin.h"
#include "support/account_sandbox.h"
#include "whole_answers.h"

namespace {

// Every protocol is on, and every log off: the fuzzer runs the handlers, not the disk.
constexpr std::string_view kSettings = R"(
"ActiveSync" = 1
"AutoDiscover" = 1
[Services.HTTPMail]
"CALDAV Status" = 1
"CardDAV Status" = 1
"GroupDAV Status" = 1
"SyncML Status" = 1
"File Root Enabled" = 1
"Allow Mailbox Impersonation" = 1
"Remote Notification Mode" = 0
"Debug Enabled" = 0
"Activity Log Enabled" = 0
"W3C Logging Enabled" = 0
)";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const ombrelin::AccountSandbox sandbox(kSettings);
  ombrelin::AbortOnGuardReport();

  const std::string_view request(reinterpret_cast<const char*>(data), size);
  char* response = nullptr;
  uint32_t length = 0;

  // The header block alone, as a host asks about it before the body: either the body may follow, or this is the
  // answer.
  const size_t header_end = request.find("\r\n\r\n");
  const std::string_view header = header_end == request.npos ? request : request.substr(0, header_end + 4);
  if (CheckHTTPLogin(header.data(), header.size(), &response, &length, nullptr) == 1) {
    if (response) std::abort();
  } else if (!std::string_view(response, length).starts_with("HTTP/1.1 ")) {
    std::abort();
  }
  FreeHTTPResponse(response);

  ombrelin::ExpectHttpAnswer(request);
  return 0;
}
