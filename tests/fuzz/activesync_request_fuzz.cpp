// Any query and body from a signed-in device, as an ActiveSync command or an Autodiscover request. The first line is
// the query (or an Autodiscover path), the rest the body: the answer is one HTTP message.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/base64.h"
#include "foundation/strings.h"
#include "ombrelin/ombrelin.h"
#include "support/account_sandbox.h"
#include "support/sandbox.h"
#include "whole_answers.h"

namespace {

constexpr std::string_view kSettings = R"(
ActiveSync = 1
AutoDiscover = 1
"ActiveSync Debug" = 0
[Services.HTTPMail]
"Debug Enabled" = 0
"Activity Log Enabled" = 0
"W3C Logging Enabled" = 0
)";

constexpr std::string_view kAutodiscover = "/autodiscover/";

std::string Request(std::string_view head, std::string_view body) {
  const bool autodiscover = head.starts_with(kAutodiscover);
  const std::string target = autodiscover ? std::string(head) : ombrelin::Concat("/Microsoft-Server-ActiveSync?", head);
  return ombrelin::Concat(
      "POST ", target, " HTTP/1.1\r\nHost: h\r\nAuthorization: Basic ",
      ombrelin::ToBase64(ombrelin::Concat("jo@po:", ombrelin::AccountSandbox::Password("jo"))),
      "\r\nMS-ASProtocolVersion: 14.0\r\nContent-Type: ", autodiscover ? "text/xml" : "application/vnd.ms-sync.wbxml",
      "\r\nContent-Length: ", std::to_string(body.size()), "\r\n\r\n", body);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const ombrelin::AccountSandbox sandbox(kSettings);
  // A Ping or a waiting Sync waits for nothing, and devices fall idle.
  static ombrelin::FakeClock clock;
  clock.Advance(ombrelin::Seconds(60));
  ombrelin::AbortOnGuardReport();

  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t line_end = input.find('\n');
  const std::string_view head = input.substr(0, line_end);
  if (head.find_first_of("\r\0 ", 0, 3) != head.npos) return -1;
  const std::string request = Request(head, line_end == input.npos ? std::string_view() : input.substr(line_end + 1));
  ombrelin::ExpectHttpAnswer(request);
  return 0;
}
