/*
 * Checks registry reads, writes and listings against a settings text in TOML: bare keys belong to
 * the local machine hive, dotted table names are key paths, and tables under CurrentUser go to the
 * other hive. A changed file is taken up once the fake clock has moved on, and a faulty one leaves
 * the last good values in force.
 */
#include "platform/registry.h"

#include <gmock/gmock.h>

#include "support/sandbox.h"

namespace ombrelin {
namespace {

using testing::HasSubstr;

std::optional<RegistryValue> Read(std::string_view key, std::string_view name) {
  return ReadRegistryValue(Hive::LocalMachine, key, name);
}

TEST(Registry, HoldsEachKindOfValueWithoutRegardToCase) {
  const Sandbox box(R"(
    "Version" = "10"
    [Services.HTTPMail]
    "CALDAV Status" = true
    Blob = [1, 255]
    [CurrentUser.Admin]
    Port = -1
  )");
  EXPECT_EQ(Read("", "VERSION"), RegistryValue("10"));
  EXPECT_EQ(Read("SERVICES\\httpmail", "caldav status"), RegistryValue(1U));
  EXPECT_EQ(Read("Services\\HTTPMail", "Blob"), RegistryValue(std::vector<uint8_t>{1, 255}));
  // Numbers are held as 32 unsigned bits, so -1 reads back as 0xFFFFFFFF.
  EXPECT_EQ(ReadRegistryValue(Hive::CurrentUser, "Admin", "Port"), RegistryValue(0xFFFFFFFFU));
  EXPECT_FALSE(Read("Admin", "Port"));

  WriteRegistryValue(Hive::LocalMachine, "Services\\HTTPMail", "blob", 7U);
  EXPECT_EQ(Read("Services\\HTTPMail", "Blob"), RegistryValue(7U));
  // Writing blob replaced Blob instead of adding a third value beside CALDAV Status.
  EXPECT_EQ(ListRegistryValues(Hive::LocalMachine, "Services\\HTTPMail").size(), 2U);
}

TEST(Registry, FollowsTheFileButNotIntoAnError) {
  FakeClock clock;
  const Sandbox box("A = 1");
  box.Write("settings.toml", "A = 2");
  EXPECT_EQ(Read("", "A"), RegistryValue(1U));
  clock.Advance(Seconds(1));
  EXPECT_EQ(Read("", "A"), RegistryValue(2U));

  box.Write("settings.toml", "A = 3\nB = = 4");
  clock.Advance(Seconds(1));
  EXPECT_EQ(Read("", "A"), RegistryValue(2U));
  EXPECT_THAT(box.Output(OutputChannel::EventLog), HasSubstr("line 2"));
  EXPECT_THAT(OpenRegistry(box.Write("settings.toml", "\n\nA = 1.5")).value_or(""), HasSubstr("line 3"));
}

}  // namespace
}  // namespace ombrelin
