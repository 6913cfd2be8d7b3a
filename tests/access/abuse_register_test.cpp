/*
 * Checks how failed logins turn into blocked addresses, at two levels. The fixture drives the
 * register's free functions in a sandbox with a fake clock and reads back the audit log, the
 * system messages and the written reports. The map tests work on tables of their own, with the
 * threshold and the retry rule passed in directly.
 */
#include "access/abuse_register.h"

#include <gmock/gmock.h>

#include "access/abuse_register_map.h"
#include "foundation/files.h"
#include "foundation/strings.h"
#include "http/logs/log_file.h"
#include "support/sandbox.h"

namespace ombrelin {
namespace {

using testing::HasSubstr;

constexpr std::string_view kAddress = "192.0.2.1";

class AbuseRegisterTest : public testing::Test {
 protected:
  // Returns the outcome of the last attempt, so Fail(10) tells what the tenth failure led to.
  static AbuseResult Fail(int times, std::string_view address = kAddress) {
    AbuseResult result{};
    while (times-- > 0) result = AbuseRegister_AddEntry(address, "[HTTP]", "jo", "po");
    return result;
  }

  // No threshold is given, so the tests run on the default, under which ten failures pass and the
  // eleventh blocks.
  Sandbox sandbox_{R"(
    "System Messages Enabled" = 1
    Auditing.Status = 1
    Security."Abuse Detection Status" = 1
    Connectors.SMTP = {"IP White Listing Status" = 1, "White List" = {"10.0.0.*" = ""}}
  )"};
  FakeClock clock_;
};

TEST_F(AbuseRegisterTest, TheEleventhFailureBlocksForAnHour) {
  EXPECT_EQ(Fail(10), AbuseResult::Recorded);
  EXPECT_FALSE(AbuseRegister_IsBlocked(kAddress));
  EXPECT_EQ(Fail(1), AbuseResult::Blocked);
  EXPECT_FALSE(AbuseRegister_IsBlocked("192.0.2.2"));

  const std::string audit = sandbox_.Read(Concat("Config/Audit/AUDIT-", LogDateText(), ".log"));
  // Eleven failures leave ten audit lines; the block is reported as a system message, checked
  // below.
  EXPECT_EQ(std::ranges::count(audit, '\n'), 10);
  EXPECT_THAT(audit, HasSubstr("[9.5] Invalid authorisation attempt from 192.0.2.1 by [HTTP] for jo. Client IP: "));
  EXPECT_THAT(sandbox_.Read("Config/Messages/Messages.xml"),
              AllOf(HasSubstr("id=\"29\""),
                    HasSubstr(">Temporarily blocked IP address 192.0.2.1 for abuse of [HTTP] with username jo<")));

  // The block holds at 3599 seconds and is gone at 3600. The next failure is merely recorded, so
  // the old count does not carry over.
  clock_.Advance(Seconds(3599));
  EXPECT_TRUE(AbuseRegister_IsBlocked(kAddress));
  clock_.Advance(Seconds(1));
  EXPECT_FALSE(AbuseRegister_IsBlocked(kAddress));
  EXPECT_EQ(Fail(1), AbuseResult::Recorded);
}

TEST_F(AbuseRegisterTest, NobodyIsBlockedWhoIsWhiteListedOrWhileItIsOff) {
  EXPECT_EQ(Fail(11, "10.0.0.7"), AbuseResult::Exempt);
  EXPECT_EQ(Fail(11, ""), AbuseResult::Exempt);
  // An empty configuration drops the white list as well as the detection, so the result is
  // Recorded rather than Exempt.
  sandbox_.Configure("");
  EXPECT_EQ(Fail(11), AbuseResult::Recorded);
  EXPECT_FALSE(AbuseRegister_IsBlocked(kAddress));
}

TEST_F(AbuseRegisterTest, ObeysTheAdministratorsCommands) {
  Fail(11);
  clock_.Advance(Seconds(5));
  EXPECT_TRUE(ProcessAbuseCommand("[TQ_ACTION]\tABUSE-BLOCKIP\t192.0.2.2"));
  EXPECT_FALSE(ProcessAbuseCommand("[TQ_ACTION]\tABUSE-BLOCKIP\t10.0.0.7"));
  EXPECT_FALSE(ProcessAbuseCommand("[TQ_ACTION]\tABUSE-WRITE\tHTTP"));
  EXPECT_FALSE(FileExists(sandbox_.Path("Logging/AD-HTTP.TXT")));
  EXPECT_TRUE(ProcessAbuseCommand("[TQ_ACTION]\tabuse-write\tIMAP"));
  // The first row is five seconds old because the clock moved after its failures. The address
  // blocked by command came after that move, so it shows 0 seconds, has no postoffice or user, and
  // is listed as below the threshold.
  EXPECT_EQ(sandbox_.Read("Logging/AD-IMAP.TXT"),
            "po\tjo\t192.0.2.1\t5 secs\t5 secs\tBlocked\n\t\t192.0.2.2\t0 secs\t0 secs\tThreshold not met\n");

  EXPECT_TRUE(ProcessAbuseCommand("[TQ_ACTION]\tABUSE-UNBLOCKIP\t192.0.2.1"));
  EXPECT_FALSE(AbuseRegister_IsBlocked(kAddress));
  EXPECT_THAT(Sandbox::DebugLogText(), HasSubstr("ExecuteRPCAction:: 192.0.2.1| Result:1\n"));
}

// With a threshold of 2 the third counted failure blocks. When AllowRetries is true, the repeated
// "digest-2" does not count, and it takes the login of "al" to reach three. When it is false, the
// repeat is itself the third.
TEST(AbuseRegisterMap, TheSameNameAndPasswordAgainCountOnceUnlessRetriesAreCounted) {
  for (const bool allow_retries : {true, false}) {
    AbuseRegisterMap table({.Threshold = 2, .AllowRetries = allow_retries});
    const auto fail = [&](std::string_view user, std::string_view digest) {
      return table.AddEntry(kAddress, user, "po", digest);
    };
    EXPECT_FALSE(fail("jo", "digest-1"));
    EXPECT_FALSE(fail("jo", "digest-2"));
    EXPECT_EQ(fail("jo", "digest-2"), !allow_retries) << allow_retries;
    EXPECT_TRUE(fail("al", "digest-2"));
    // Without a password, as with Digest, every failure counts.
    AbuseRegisterMap digest_logins({.Threshold = 2, .AllowRetries = allow_retries});
    EXPECT_FALSE(digest_logins.AddEntry(kAddress, "jo", "po"));
    EXPECT_FALSE(digest_logins.AddEntry(kAddress, "jo", "po"));
    EXPECT_TRUE(digest_logins.AddEntry(kAddress, "jo", "po"));
  }
}

TEST(AbuseRegisterMap, AnOverfullTableLosesItsFirstAddresses) {
  AbuseRegisterMap table({});
  // These are 201 addresses, and the purge takes "100" but leaves "101", which fits a limit of
  // 200. With three digits throughout, order of entry and order of text agree.
  for (int i = 100; i <= 300; ++i) table.AddEntry(std::to_string(i), "jo", "po");
  table.PurgeEntries();
  EXPECT_FALSE(table.RemoveEntry("100"));
  EXPECT_TRUE(table.RemoveEntry("101"));
}

}  // namespace
}  // namespace ombrelin
