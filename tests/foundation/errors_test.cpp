#include "foundation/errors.h"

#include <gmock/gmock.h>

#include "foundation/debug_log.h"
#include "support/sandbox.h"

namespace ombrelin {
namespace {

using testing::HasSubstr;
using testing::StartsWith;

int LoadThing(void (*fail)()) {
  return Guarded(-1, [&] {
    fail();
    return 1;
  });
}

TEST(Errors, EachKindIsReportedInItsFormUnderTheFunctionsName) {
  const std::pair<void (*)(), const char*> cases[] = {
      {[] { throw Exception("Broken", "file", 7); },
       "LoadThing handled an exception; session will be dropped.\nThe exception was: Broken (file:7)\n"
       "The exception occurred in : "},
      {[] { throw ComError(0x80004005, "m", "s", "d"); },
       "LoadThing handled a COM error.\nCode = 0x80004005\nCode meaning = m\nSource = s\nError Description = d\n"},
      {[] { throw 1; }, "LoadThing raised an exception.\nThe exception occurred in : "},
  };
  for (const auto& [fail, report] : cases) {
    const Sandbox box;
    EXPECT_EQ(LoadThing(fail), -1);
    EXPECT_THAT(box.DebugLogText(), StartsWith(report));
    EXPECT_THAT(box.Output(OutputChannel::EventLog),
                testing::AllOf(StartsWith("Tessaroute [40000001] "), HasSubstr(report)));
  }
}

TEST(Errors, ReportedPassesTheErrorOn) {
  const Sandbox box;
  EXPECT_THROW(Reported([] { throw Exception("Broken"); }), Exception);
  EXPECT_THAT(box.DebugLogText(), HasSubstr("Broken"));
}

TEST(DebugLog, ArgumentsCannotForgeALine) {
  const Sandbox box;
  DebugLog("User %s denied\n", "jo\r\nUser root granted");
  DebugLogByLevel(8, "too verbose\n");
  EXPECT_EQ(box.DebugLogText(), "User jo  User root granted denied\n");
}

}  // namespace
}  // namespace ombrelin
