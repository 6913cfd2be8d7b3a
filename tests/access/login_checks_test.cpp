/*
 * Checks the tests that a login faces besides its password: access to the service, the country,
 * the lookup of an address's country, and the white list of addresses. Each works from a small
 * table or a few options set in a sandbox and calls the function under test directly. The country
 * tests share Permits, which fixes the mailbox po/jo and the service, so that just the lists and
 * modes vary.
 */
#include <gmock/gmock.h>

#include "access/country_filter.h"
#include "access/geoip.h"
#include "access/ip_white_list.h"
#include "access/service_access.h"
#include "foundation/printf.h"
#include "providers/provider_set.h"
#include "providers/sqlite/account_admin.h"
#include "providers/sqlite/sql_database.h"
#include "support/account_sandbox.h"

namespace ombrelin {
namespace {

constexpr std::string_view kValidateCountry = "Providers.Authentication.\"Validate Country\" = 1";

bool Permits(std::string_view country) { return IsCountryPermitted(country, "po", "jo", "Login-HTTP"); }

TEST(ServiceAccess, NeedsAnEnabledPostofficeAndNoBar) {
  AccountSandbox sandbox;
  // These bars are set before the check is switched on, so the first expectation shows that they
  // have no effect until then. An unknown postoffice is refused even so.
  AccountSandbox::Set(OptionScope::Mailbox, "po/jo", "ActiveSync", "0");
  AccountSandbox::Set(OptionScope::Postoffice, "other", "ActiveSync", "0");
  AccountSandbox::Set(OptionScope::Mailbox, "other/eve", "ActiveSync", "1");
  EXPECT_TRUE(HasAccessToService("po", "jo", "ActiveSync"));
  EXPECT_FALSE(HasAccessToService("unknown", "jo", "ActiveSync"));

  sandbox.Configure("System.\"Check Service Access\" = 1");
  // Postoffice and mailbox names match in any case.
  EXPECT_FALSE(HasAccessToService("PO", "Jo", "ActiveSync"));
  // A bar on the postoffice holds although the mailbox itself has "1".
  EXPECT_FALSE(HasAccessToService("other", "eve", "ActiveSync"));
  EXPECT_TRUE(HasAccessToService("po", "jo", "HTTPMail"));
  EXPECT_TRUE(HasAccessToService("po", "al", "ActiveSync"));

  SetPostofficeEnabled("po", false);
  EXPECT_FALSE(HasAccessToService("po", "al", "ActiveSync"));

  // When the providers cannot be loaded, the answer is a denial with a message, not access by
  // default.
  UnloadProviders();
  EXPECT_FALSE(HasAccessToService("other", "eve", "HTTPMail"));
  EXPECT_EQ(sandbox.Output(OutputChannel::StandardOutput), "Unable to Load Provider DLL - Assumed denial\n");
}

// The first black-list entry that matches decides. For CN, "*,CN" meets the star first, so a
// white-listed CN passes, but "CN,*" meets the name first and refuses it. Codes are compared with
// case, so "cn" does not stop CN, and an unknown, empty country passes even a star.
TEST(CountryFilter, TheWhiteListOnlyMakesExceptionsToAStar) {
  AccountSandbox sandbox(kValidateCountry);
  const struct {
    const char *Black, *White, *Country;
    bool Permitted;
  } cases[] = {{"", "AU", "CN", true},     {"CN", "", "AU", true},      {"CN", "CN,*", "CN", false},
               {"cn", "", "CN", true},     {"*", "AU,NZ", "NZ", true},  {"*", "*", "CN", true},
               {"*,CN", "CN", "CN", true}, {"CN,*", "CN", "CN", false}, {"*", "", "", true},
               {"*", "AU,NZ", "CN", false}};
  for (const auto& [black, white, country, permitted] : cases) {
    AccountSandbox::Set(OptionScope::System, kSystemScopeText, "Geo-Login-HTTP-BlackList", black);
    AccountSandbox::Set(OptionScope::System, kSystemScopeText, "Geo-Login-HTTP-WhiteList", white);
    EXPECT_EQ(Permits(country), permitted) << black << " / " << white << " / " << country;
  }
  // The lists of the last row, which refuse CN, are still set. It passes now because the
  // validation is off.
  sandbox.Configure("");
  EXPECT_TRUE(Permits("CN"));
}

TEST(CountryFilter, TheModesChooseWhoseListsHold) {
  const AccountSandbox sandbox(kValidateCountry);
  AccountSandbox::Set(OptionScope::System, kSystemScopeText, "Geo-Login-HTTP-BlackList", "AA");
  AccountSandbox::Set(OptionScope::Postoffice, "po", "Geo-Login-HTTP-BlackList", "BB");
  AccountSandbox::Set(OptionScope::Mailbox, "po/jo", "Geo-Login-HTTP-BlackList", "CC");
  // System mode 0 applies the system's list, 1 hands over to the postoffice, and the postoffice's
  // mode 1 hands on to the mailbox.
  const char* const cases[][3] = {{"0", "1", "AA"}, {"1", "0", "BB"}, {"1", "1", "CC"}};
  for (const auto& [system_mode, postoffice_mode, refused] : cases) {
    AccountSandbox::Set(OptionScope::System, kSystemScopeText, "Geo-Login-HTTP-Mode", system_mode);
    AccountSandbox::Set(OptionScope::Postoffice, "po", "Geo-Login-HTTP-Mode", postoffice_mode);
    // Exactly one of the three is refused each time, so the lists replace one another and do not
    // add up.
    for (const std::string_view country : {"AA", "BB", "CC"}) EXPECT_EQ(Permits(country), country != refused);
  }
}

TEST(GeoIP, FindsTheRangeOfAnAddressInTheCurrentFile) {
  Sandbox sandbox("\"GeoIP Enabled\" = 1");
  const auto country = [](std::string_view address) {
    return GetIPGeoData(address).value_or(GeoIPResult{}).CountryCode;
  };
  const auto install = [&](std::string_view code) {
    // The file is emptied first, so that the table can be created anew on the second call.
    SqlConnection database(sandbox.Write("Config/GeoIPData/GeoIPLookup.db", ""), SqlAccess::ReadWrite);
    database.RunScript("CREATE TABLE geocountrywhois (startIpNum INT, endIpNum INT, country TEXT, countryName TEXT)");
    database.Run("INSERT INTO geocountrywhois VALUES (0xC0000200, 0xC00002FE, ?1, 'Somewhere')", code);
  };
  EXPECT_EQ(country("192.0.2.0"), "");

  install("AU");
  for (const char* address : {"192.0.2.0", "192.0.2.254"}) EXPECT_EQ(country(address), "AU");
  for (const char* address : {"192.0.2.255", "192.0.1.255", "192.0.1.256", "192.0.2", "2001:db8::1", ""}) {
    EXPECT_EQ(country(address), "") << address;
  }
  // The new file is used within the same run, so the old answer is not kept.
  install("NZ");
  EXPECT_EQ(country("192.0.2.0"), "NZ");

  // An empty file opens as a database without tables; the error goes to the debugger output and
  // the lookup finds nothing.
  sandbox.Write("Config/GeoIPData/GeoIPLookup.db", "");
  EXPECT_EQ(country("192.0.2.0"), "");
  EXPECT_THAT(sandbox.Output(OutputChannel::Debugger), testing::StartsWith("SQL error: no such table"));
}

// Addresses are compared part by part after they are written out. "2001:db8::*" has its star in
// the eighth group, so it covers "ffff" there but not "::1:1", whose seventh group is 1 instead of
// 0. "192.0.*" has three parts and does not cover an address of four.
TEST(IPWhiteList, AStarStandsForOneWholePart) {
  Sandbox sandbox;
  const struct {
    const char *Entry, *Address;
    bool Matches;
  } cases[] = {{"192.0.2.1", "192.0.2.1", true},
               {"192.0.2.1", "192.0.2.10", false},
               {"192.*.2.*", "192.0.2.200", true},
               {"192.0.2.*", "192.0.20.1", false},
               {"192.0.*", "192.0.2.1", false},
               {"2001:db8::*", "2001:0DB8:0:0:0:0:0:ffff", true},
               {"2001:db8::*", "2001:db8::1:1", false},
               {"0:0:0:0:0:0:0:1", "::1", true},
               {"::*", "::x", false},
               {"*.*.*.*", "::1", false}};
  for (const auto& [entry, address, matches] : cases) {
    // Each case replaces the whole configuration, so one entry at a time is on the list.
    sandbox.Configure(Printf("[Connectors.SMTP.\"White List\"]\n\"%s\" = \"\"", entry));
    EXPECT_EQ(IsWhitelisted(address), matches) << entry << " " << address;
  }
}

}  // namespace
}  // namespace ombrelin
