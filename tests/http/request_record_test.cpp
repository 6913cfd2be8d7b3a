/*
 * Checks the first stage of a request, where raw text is cut into URI, host, headers and body. The
 * record also tells whether the body has arrived in full and which family of clients sent it.
 */
#include "http/request_record.h"

#include <gtest/gtest.h>

#include "support/http_requests.h"
#include "support/sandbox.h"

namespace ombrelin {
namespace {

TEST(RequestRecord, BodyIsWhatArrivedUpToTheAnnouncedLength) {
  // The body is cut at the announced length but not padded to it: a larger length keeps the four
  // bytes and marks them incomplete. A negative length counts as zero, and no length takes
  // everything.
  const struct {
    std::string_view Header;
    std::string_view Body;
    bool Complete;
  } cases[] = {
      {"", "abcd", true},
      {"content-length: 2\r\n", "ab", true},
      {"Content-Length: 2000000000000\r\n", "abcd", false},
      {"Content-Length: -1\r\n", "", true},
      {"X-Content-Length: 1\r\n", "abcd", true},
  };
  for (const auto& [header, body, complete] : cases) {
    const auto command = InitMessageCommandPack(RawRequest("PUT /a?b", header, "abcd"));
    EXPECT_EQ(command.Body, body) << header;
    EXPECT_EQ(command.IsBodyComplete(), complete) << header;
    EXPECT_EQ(command.RequestURI, "/a?b");
    EXPECT_EQ(command.HostName, "mail.example.test");
  }
}

TEST(RequestRecord, AnOverlongOrUnfinishedHeaderBlockCountsAsNone) {
  const Sandbox sandbox;
  // What remains of the limit once the rest of the request is counted, so padded(room) is exactly
  // at the limit and one more byte is over it.
  const size_t room = kMaxHeaderBlockLength - RawRequest("GET /", "X: \r\n").size();
  const auto padded = [](size_t length) { return RawRequest("GET /", "X: " + std::string(length, 'x') + "\r\n"); };
  EXPECT_EQ(InitMessageCommandPack(padded(room)).RequestURI, "/");
  for (const std::string& request : {padded(room + 1), std::string("GET / HTTP/1.1\r\n")}) {
    const auto command = InitMessageCommandPack(request);
    EXPECT_EQ(command.Headers, "");
    EXPECT_EQ(command.RequestURI, "");
  }
}

TEST(RequestRecord, UserAgentTellsTheClientFamily) {
  // Apple's mark wins over Lightning's when both are there, and "RIM" must be the whole agent.
  const std::pair<std::string_view, ClientFamily> cases[] = {
      {"Mozilla/5.0 lightning/68", ClientFamily::Lightning},
      {"Mac OS X/10 Lightning/68", ClientFamily::Apple},
      {"Z1HttpConnection/1", ClientFamily::ZideOne},
      {"RIM", ClientFamily::Rim},
      {"RIM 2", ClientFamily::Unknown},
  };
  for (const auto& [agent, family] : cases) {
    EXPECT_EQ(InitMessageCommandPack(RawRequest("GET /", Concat("User-Agent: ", agent, "\r\n"))).ClientKind, family)
        << agent;
  }
}

}  // namespace
}  // namespace ombrelin
