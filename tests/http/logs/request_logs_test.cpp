/*
 * Drives the debug, activity and W3C logs with made-up requests and compares the files or output
 * they produce. Each fixture test configures the sandbox, opens the logs and sends records through
 * them, while a clock set one minute before midnight makes rollover a matter of advancing 60
 * seconds. The last test needs no files: it checks how credentials are cut from a request before
 * it is logged.
 */
#include <gmock/gmock.h>

#include "foundation/debug_log.h"
#include "foundation/printf.h"
#include "foundation/strings.h"
#include "http/logs/activity_log.h"
#include "http/logs/debug_log_target.h"
#include "http/logs/log_files.h"
#include "http/logs/log_text.h"
#include "http/logs/w3c_log.h"
#include "http/request_record.h"
#include "platform/process.h"
#include "support/sandbox.h"

namespace ombrelin {
namespace {

using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;

constexpr std::string_view kAllToFiles = R"(
[Services.HTTPMail]
"Debug Enabled" = 1
"Activity Log Enabled" = 1
"W3C Logging Enabled" = 1
)";

class RequestLogs : public testing::Test {
 protected:
  // The body runs before the members are destroyed, so the logs are closed while their folder
  // still exists.
  ~RequestLogs() override { CloseLogFiles(); }

  // Settings go in before the logs are opened, so that opening finds them. A test may call this
  // again to switch to other settings.
  void Start(std::string_view settings) {
    sandbox_.Configure(settings);
    OpenLogFiles();
  }

  std::string Log(std::string_view name) const { return sandbox_.Read(Concat("Logging/HTTPMAIL/", name)); }

  // Sent and received bytes differ, so a log that swapped the two columns would fail its test.
  static MESSAGECOMMANDPACK Request(std::string_view headers = "GET /a HTTP/1.1\r\n\r\n") {
    MESSAGECOMMANDPACK record = InitMessageCommandPack(headers);
    record.ServiceTag = "HTTP-IIS";
    record.ConnectionId = 7;
    record.ClientAddress = "192.0.2.1";
    record.CommandName = "GET";
    record.BytesSent = 10;
    record.BytesReceived = 20;
    return record;
  }

  Sandbox sandbox_;
  // A Sunday, so the next day begins a new week.
  FakeClock clock_{FromLocalTime(*ToFileTime({.Year = 2024, .Month = 3, .Day = 3, .Hour = 23, .Minute = 59}))};
};

TEST_F(RequestLogs, DebugMessagesGoToTheirTarget) {
  // Target 0 adds nothing to standard output or the debugger. Raw messages reach targets 2 and 3
  // but stay out of the event log.
  for (int target : {0, 2, 3, 4}) {
    Start(Printf("[Services.HTTPMail]\n\"Debug Enabled\" = %d", target));
    DebugLog("to %d;", target);
    DebugRAWMessage("raw;");
  }
  EXPECT_EQ(sandbox_.Output(OutputChannel::StandardOutput), " to 2;raw;");
  EXPECT_EQ(sandbox_.Output(OutputChannel::Debugger), "to 3;raw;");
  EXPECT_THAT(sandbox_.Output(OutputChannel::EventLog), AllOf(HasSubstr("to 4;"), Not(HasSubstr("raw"))));

  Start(kAllToFiles);
  DebugMessage("one\n");
  CloseLogFiles();
  // A message after closing is dropped and does not open the file again, so the closing banner
  // stays the last line.
  DebugMessage("too late\n");
  EXPECT_EQ(Log(Printf("HTTP-http_test(%d)-Debug-240303.log", CurrentProcessId())),
            Printf("[03/03/24 23:59:00]****************** LOG FILE STARTED *******************\n"
                   "03/03/24 23:59:00\t{%d} one\n"
                   "[03/03/24 23:59:00]****************** LOG FILE CLOSED ********************\n",
                   CurrentThreadId()));
}

TEST_F(RequestLogs, ActivityRollsOverAfterALineEvenWhenTheFileIsFull) {
  Start(Concat(kAllToFiles, "\"Limit Log File Size\" = 1"));
  const std::string sunday = GetActivityLogFileName();
  // A line takes 66 bytes, so fifty would need 3300. A size below 1200 shows that the limit
  // stopped the writing.
  for (int i = 0; i < 50; ++i) AddToActivityLogFile(Request());
  EXPECT_LT(Log(sunday).size(), 1200U);

  clock_.Advance(Seconds(60));
  // It is past midnight, but this line still meets the full Sunday file and is lost. It does bring
  // on the rollover, so the next line is the first in Monday's file.
  AddToActivityLogFile(Request("GET /dropped HTTP/1.1\r\n\r\n"));
  // Only the request line is logged, which leaves the Authorization header out, and its tab
  // becomes a space to keep the columns apart.
  AddToActivityLogFile(Request("GET /a\tb HTTP/1.1\nAuthorization: secret\r\n\r\n"));
  EXPECT_THAT(Log(sunday), AllOf(HasSubstr("LOG FILE CLOSED"), Not(HasSubstr("dropped"))));
  EXPECT_THAT(Log(GetActivityLogFileName()),
              EndsWith("*\n03/04/24 00:00:00\tHTTP-IIS\t7\t192.0.2.1\tGET\tGET /a b HTTP/1.1\t\t10\t20\n"));
}

TEST_F(RequestLogs, AnActivityFileThatCannotBeOpenedIsReportedOnceAndTriedAgainLater) {
  {
    const FileFault fault(FileOperation::Open, "Activity-");
    Start(kAllToFiles);
    const std::string events = sandbox_.Output(OutputChannel::EventLog);
    EXPECT_THAT(events, HasSubstr("Unable to open/create log file: "));
    AddToActivityLogFile(Request());
    // A second failure at the same moment adds no further event.
    EXPECT_EQ(sandbox_.Output(OutputChannel::EventLog), events);
  }
  // The fault is gone by now, and a minute later the next line opens the file and is written.
  clock_.Advance(Seconds(60));
  AddToActivityLogFile(Request());
  EXPECT_THAT(Log(GetActivityLogFileName()), HasSubstr("GET /a"));
}

TEST_F(RequestLogs, W3CLinesHaveTheAnnouncedFieldsAndNoCredentials) {
  Start(Concat(kAllToFiles, "[Services.HTTPMail.Logging.W3C]\ndate = 0\ns-ip = 0\ncs-uri-query = 0"));
  const auto record =
      Request(Concat("GET /a HTTP/1.1\r\nAuthorization: Basic ", std::string(600, 'x'), "\r\nA: b\r\n\r\n"));
  // The record was made before this step, so the 25 milliseconds become its time-taken value.
  clock_.Advance(Milliseconds(25));
  W3CLogTransaction(record);
  // The three fields switched off are absent from the heading and the line alike. Spaces, carriage
  // returns and line feeds each turn into a plus, so the blank line at the end gives four. The 600
  // characters of credentials are gone, but the header name stays.
  EXPECT_EQ(Log(GetW3CLogFileName()),
            "#Software: Tessaroute HTTP Server\n#Version: 1.0\n#Date: 03/03/24 23:59:00\n"
            "#Fields: time c-ip agent account s-port cs-method cs-uristem s-computername sc-bytes cs-bytes time-taken\n"
            "23:59:00 192.0.2.1 HTTP-IIS - 7 GET GET+/a+HTTP/1.1++Authorization:++A:+b++++ - 10 20 25\n");
}

TEST_F(RequestLogs, W3CFilesAreNamedByTheRolloverFrequency) {
  const auto name = [&](int frequency) {
    sandbox_.Configure(Printf("[Services.HTTPMail]\n\"W3C Logging Rollover Frequency\" = %d", frequency));
    return GetW3CLogFileName();
  };
  int frequency = 0;
  // The expected names stand for frequencies 0 to 6 in turn: by hour, day, week and month, then
  // two that keep one name, then the hour again.
  for (const char* expected : {"ex24030323", "ex240303", "ex240309", "ex2403", "extend#", "extend#", "ex24030323"}) {
    EXPECT_THAT(name(frequency++), EndsWith(Concat(")-", expected, ".log")));
  }
  clock_.Advance(Seconds(60));
  // The weekly name carries the date six days ahead: 9 March on Sunday the 3rd, 10 March on Monday
  // the 4th.
  EXPECT_THAT(name(2), EndsWith("ex240310.log"));
}

TEST(LogText, CredentialsAreLeftOutHoweverTheyAreWritten) {
  // A folded line goes with the credential header it continues, while Host keeps its own. Headers
  // end at the blank line, so "Cookie: body" stays. In a URL the cut runs to the last @ before the
  // path or query: "jo:se@cr:et@h:80" leaves "h:80", and an @ further on is kept.
  const std::pair<const char*, const char*> cases[] = {
      {"GET /\r\nauthorization:Basic abc\r\nCookie: a=b\r\nHost: h\r\n\r\nCookie: body",
       "GET /{CRLF}authorization:{CRLF}Cookie:{CRLF}Host: h{CRLF}{CRLF}Cookie: body"},
      {"GET /\nAuthorization : Digest a,\n\tresponse=b\nHost: h\n more\n",
       "GET /{LF}Authorization :{LF}Host: h{LF} more{LF}"},
      {"GET /\r\nProxy-Authorization: Basic ab", "GET /{CRLF}Proxy-Authorization:"},
      {"GET http://jo:se@cr:et@h:80/a@b HTTP/1.1\r\nHost: h\r\n", "GET http://h:80/a@b HTTP/1.1{CRLF}Host: h{CRLF}"},
      {"GET https://jo@h?x@y HTTP/1.1", "GET https://h?x@y HTTP/1.1"},
      {"GET /p?u=http://jo:pw@h HTTP/1.1", "GET /p?u=http://jo:pw@h HTTP/1.1"},
      {"GET http://h/jo@example.test/ HTTP/1.1", "GET http://h/jo@example.test/ HTTP/1.1"},
      {"GET\r\nAuthorization: Basic abc\r\nHost: h i\r\n", "GET{CRLF}Authorization:{CRLF}Host: h i{CRLF}"},
  };
  // Credentials are removed first, while the real line breaks still mark where a header ends;
  // normalising then writes those breaks as {CRLF} or {LF}.
  for (const auto& [request, logged] : cases) EXPECT_EQ(NormalizeMessage(WithoutCredentials(request)), logged);
}

}  // namespace
}  // namespace ombrelin
