/*
 * Covers three kinds of answer that need no stored mail: a redirect, an OPTIONS answer, and the
 * switch of a finished answer to a kept connection. The OPTIONS checks send a raw request through
 * the parser first, because the answer depends on the parsed attributes as well as on the request.
 * The last test works on bare text and edits it in place.
 */
#include "http/plain_answers.h"

#include <gmock/gmock.h>

#include "foundation/dates.h"
#include "support/http_requests.h"
#include "support/sandbox.h"

namespace ombrelin {
namespace {

using testing::HasSubstr;
using testing::Not;

// Parses the request as a server would before it answers, since HTTPMsgOPTIONS takes both the
// attributes and the command.
std::string Options(std::string_view uri, std::string_view headers = {}) {
  const auto command = InitMessageCommandPack(RawRequest(Concat("OPTIONS ", uri), headers));
  RequestAttributes attributes;
  attributes.ParseRequest(command);
  return HTTPMsgOPTIONS(attributes, command).Text;
}

TEST(PlainAnswers, ARedirectIsOneWholeMessageWhateverItsLocation) {
  // The fixed clock makes the Date line exact: 1709644029 is 47,229 seconds into 5 March 2024,
  // thus 13:07:09.
  const FakeClock clock(UnixTimeToFileTime(1709644029));
  // The line break inside the location is dropped, so "Set-Cookie: b" stays within the Location
  // line and cannot become a header. A slash is added at the end.
  EXPECT_EQ(HTTPMsgGENERIC({}, kHttpMovedPermanently, "/a\r\nSet-Cookie: b").Text(),
            "HTTP/1.1 301 Moved Permanently\r\n"
            "Server: Tessaroute-HTTP/5.0\r\n"
            "Date: Tue, 05 Mar 2024 13:07:09 GMT\r\n"
            "Pragma: no-cache\r\n"
            "Cache-Control: no-cache\r\n"
            "Content-Encoding: identity\r\n"
            "Connection: close\r\n"
            "Content-Length: 0\r\n"
            "Location: /aSet-Cookie: b/\r\n"
            "Content-Type: text/html\r\n"
            "\r\n");
}

TEST(PlainAnswers, OptionsFollowTheURLTheClientAndTheSettings) {
  Sandbox sandbox;
  EXPECT_THAT(Options("/MyFiles/"), HasSubstr("\r\nDAV: 1\r\nMS-Author-Via: DAV\r\n"));
  EXPECT_THAT(Options("/calendar"), HasSubstr("MOVE, REPORT, ACL\r\nDAV: 1, 3, calendar-access, "));
  EXPECT_THAT(Options("/tqhttpmail"), HasSubstr("MOVE, ACL\r\n"));
  EXPECT_THAT(Options("/", "User-Agent: iPhone/17\r\n"), Not(HasSubstr("no-cache")));

  // With this status the root no longer lists calendar-access, while addressbook stays.
  sandbox.Configure("[Services.HTTPMail]\n'Scheduling Status' = 2\n");
  EXPECT_THAT(Options("/"), HasSubstr("\r\nDAV: 1, 3, addressbook\r\n"));
}

TEST(PlainAnswers, KeepAliveIsAnnouncedOnlyWhereTheClientCanFindTheEnd) {
  // An existing Connection line is replaced where it stands, in whatever case it is written;
  // without one the new line goes right after the status line. Chunked coding rules the change out
  // even beside a Content-Length.
  const struct {
    std::string Answer;
    std::string Announced;  ///< empty where it stays as it is
  } cases[] = {
      {"HTTP/1.1 201 Created\r\nConnection: close\r\nContent-Length: 0\r\n\r\n",
       "HTTP/1.1 201 Created\r\nConnection: Keep-Alive\r\nContent-Length: 0\r\n\r\n"},
      {"HTTP/1.1 416 Range Not Satisfiable\r\ncontent-length: 0\r\n\r\n",
       "HTTP/1.1 416 Range Not Satisfiable\r\nConnection: Keep-Alive\r\ncontent-length: 0\r\n\r\n"},
      {"HTTP/1.1 207 Multi-Status\r\nContent-Length: 0\r\nconnection: close\r\n\r\n",
       "HTTP/1.1 207 Multi-Status\r\nContent-Length: 0\r\nConnection: Keep-Alive\r\n\r\n"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 17\r\n\r\nConnection: close",  // a body is not a header
       "HTTP/1.1 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 17\r\n\r\nConnection: close"},
      {"HTTP/1.1 200 OK\r\nConnection: close\r\nTransfer-Encoding: chunked\r\nContent-Length: 0\r\n\r\n", ""},
      {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nbody until the end", ""},
      {"3F2504E04F8911D39A0C0305E82C3301", ""},  // the id of a pending answer
  };
  for (const auto& [answer, announced] : cases) {
    std::string text = answer;
    // The result tells whether the text was changed, and a refusal must leave each byte as it was.
    EXPECT_EQ(AnnounceKeepAlive(text), !announced.empty()) << answer;
    EXPECT_EQ(text, announced.empty() ? answer : announced);
  }
}

}  // namespace
}  // namespace ombrelin
