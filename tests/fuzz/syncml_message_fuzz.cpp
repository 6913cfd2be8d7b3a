// Any bytes as the body of a SyncML POST, with and without a login that the server grants: the answer is one HTTP
// message, and no exception reaches the outermost guard.
#include <cstdint>
#include <string>
#include <string_view>

#include "ombrelin/ombrelin.h"
#include "support/account_sandbox.h"
#include "whole_answers.h"

namespace {

constexpr std::string_view kSettings = R"(
[Services.HTTPMail]
"SyncML Status" = 1
"Remote Notification Mode" = 0
"Debug Enabled" = 0
"Activity Log Enabled" = 0
"W3C Logging Enabled" = 0
)";

constexpr std::string_view kRequestHead =
    "POST /SyncML HTTP/1.1\r\nHost: fuzz\r\nContent-Type: application/vnd.syncml+xml\r\nContent-Length: ";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const ombrelin::AccountSandbox sandbox(kSettings);
  ombrelin::AbortOnGuardReport();

  const std::string body(reinterpret_cast<const char*>(data), size);
  const std::string request = std::string(kRequestHead) + std::to_string(size) + "\r\n\r\n" + body;
  ombrelin::ExpectHttpAnswer(request);
  return 0;
}
