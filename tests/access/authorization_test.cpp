/*
 * Checks which resource a request line leads to and with what access. Each test sets up options,
 * shares or collections in an account sandbox, then passes a raw request to Decide, which parses
 * it and asks for authorization. The answers are compared as text such as "F SF:po/jo/Tasks": the
 * access level, then the resource. The pack stays in command_ so that a test can look at the kind
 * of grant afterwards.
 */
#include "access/authorization.h"

#include <gtest/gtest.h>

#include "store/folders/folder_options.h"
#include "support/account_sandbox.h"
#include "support/http_requests.h"

namespace ombrelin {
namespace {

constexpr std::string_view kDavOn = "[Services.HTTPMail]\n'CALDAV Status' = 1\n'CardDAV Status' = 1\n";

class Authorization : public testing::Test {
 protected:
  /// The access level and the resource's text, or "refused".
  std::string Decide(std::string_view line, std::string_view user = {}, std::string_view body = {}) {
    // The password belongs to the name before "@" or "|", so "jo@po" uses that of "jo". With no
    // user the request carries no credentials at all.
    const std::string password = AccountSandbox::Password(user.substr(0, user.find_first_of("@|")));
    command_ = InitMessageCommandPack(RawRequest(line, user.empty() ? "" : BasicAuthorization(user, password), body));
    RequestAttributes attributes;
    attributes.ParseRequest(command_);
    if (GetResourceAuthorization(attributes, command_) == AuthResult::Granted) {
      return command_.Resource.AccessLevel + " " + command_.Resource.ResourceText;
    }
    // A refusal must also leave the pack without access, since later code could read the resource
    // rather than the result.
    EXPECT_FALSE(command_.Resource.HasAccess()) << line;
    return "refused";
  }

  // Writes the access list of one of jo's folders. A second call for the same folder replaces the
  // list, so earlier rights do not linger.
  void Share(std::string_view folder, std::string_view user, std::string_view rights) {
    sandbox_.Write(Concat("Postoffices/po/MAILROOT/jo/", folder, "/_Access.XML"),
                   Concat("<LIST><ITEM USER='", user, "'><ACL>", rights, "</ACL></ITEM></LIST>"));
  }

  void AddCollection(std::string_view folder, std::string_view container) {
    // The file is there to bring the directory into being before an option is set on it.
    sandbox_.Write(Concat("Postoffices/po/MAILROOT/jo/", folder, "/keep"), "");
    // In a helper, a failed ASSERT leaves the helper but not the test that called it.
    ASSERT_TRUE(SetFolderOption("po", "jo", folder, "container-class", container));
  }

  AccountSandbox sandbox_{kDavOn};
  MESSAGECOMMANDPACK command_;
};

TEST_F(Authorization, EachURLResolvesToItsOwnFolder) {
  AddCollection("My Work", kCalendarContainer);
  AddCollection("Chores", kTaskContainer);
  AddCollection("Family", kContactContainer);
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"PROPFIND /dav/", ""},
      {"PROPFIND /tessaroute/principals/jo@po/", ""},
      {"PROPFIND /dav/addressbooks/user/jo@po/", ""},
      {"PROPFIND /calendar/", "SF:po/jo/Calendar"},
      {"PROPFIND /tasks", "SF:po/jo/Tasks"},
      {"PUT /contacts/a@b.vcf", "SF:po/jo/Contacts"},
      {"PROPFIND /dav/calendars/user/jo@po/", "SF:po/jo/calendar"},
      {"PROPFIND /dav/calendars/user/jo@po/Inbox/", "SF:po/jo/calendar"},
      {"PUT /dav/calendars/user/jo@po/Tasks/a.ics", "SF:po/jo/Tasks"},
      {"PUT /dav/calendars/user/jo%40po/My%20Work/a@b.ics", "SF:po/jo/My Work"},
      {"PROPFIND /dav/calendars/user/jo@po/My%20Work/a.ics", "SF:po/jo/My Work"},
      {"REPORT /dav/calendars/user/jo@po/Chores/", "SF:po/jo/Chores"},
      {"REPORT /dav/addressbooks/user/jo@po/Family/", "SF:po/jo/Family"},
  };
  for (const auto& [line, resource] : cases) EXPECT_EQ(Decide(line, "jo@po"), Concat("F ", resource)) << line;
  // The postoffice's address list is read by all, whichever user its URL names.
  EXPECT_EQ(Decide("REPORT /dav/addressbooks/user/jo@po/$VCFROOT/", "jo@po"), "R SF:po/jo/$VCFROOT");

  // In the file area the resource text is empty, and the place is found in ResourceFolder instead.
  EXPECT_EQ(Decide("PROPFIND /MyFiles/Old%20Letters/", "jo@po"), "F ");
  EXPECT_EQ(command_.Resource.ResourceFolder, "$FILEROOT/Old Letters");
}

TEST_F(Authorization, AShareOpensOneFolderToThoseItNames) {
  constexpr std::string_view kCalendar = "PROPFIND /dav/calendars/user/jo@po/Calendar/";
  AddCollection("Private", kCalendarContainer);
  EXPECT_EQ(Decide(kCalendar, "al@po"), "refused");
  EXPECT_EQ(Decide("PROPFIND /tessaroute/principals/jo@po/", "al@po"), "refused");

  // The share covers users of the postoffice "po", so al gets in while eve of "other" does not. It
  // opens Calendar, not Private, and lets al read jo's principal page, which was refused before.
  Share("Calendar", "PO/{$EVERYONE}", "F");
  EXPECT_EQ(Decide(kCalendar, "al@po"), "F SF:po/jo/Calendar");
  EXPECT_EQ(Decide("PROPFIND /tessaroute/principals/jo@po/", "al@po"), "R SF:po/jo/");
  EXPECT_EQ(Decide("PROPFIND /dav/calendars/user/jo@po/Private/", "al@po"), "refused");
  EXPECT_EQ(Decide(kCalendar, "eve@other"), "refused");
  // Everyone means those who have logged in. Writing the anonymous name into the URL, with "%7B"
  // and "%7D" for its braces, does not stand in for a login either.
  EXPECT_EQ(Decide(kCalendar), "refused");
  EXPECT_EQ(Decide("PROPFIND /dav/calendars/user/%7B$ANONYMOUS%7D@po/Calendar/"), "refused");

  Share("Calendar", "PO/{$ANONYMOUS}", "R");
  EXPECT_EQ(Decide(kCalendar), "R SF:po/jo/Calendar");
  EXPECT_EQ(command_.Grant, AccessGrant::AnonymousShare);
}

// Without a publish mode, a GET for a file named under a mailbox is readable by anyone. Refused
// are the folder itself, a file name that is only in the query string, a name with an escaped "@",
// other methods, and a path without a mailbox.
TEST_F(Authorization, WithNoModeSetOnlyNamedPublishedFilesAreOpen) {
  EXPECT_EQ(Decide("GET /calendars/jo@po/team.ics"), "R SF:po/jo/");
  EXPECT_EQ(command_.Grant, AccessGrant::WebCal);
  for (const std::string_view line : {"GET /calendars/jo@po/", "GET /calendars/jo@po", "GET /calendars/jo@po/?a.ics",
                                      "GET /calendars/jo@po/a%40b.ics", "REPORT /calendars/jo@po/team.ics",
                                      "PUT /calendars/jo@po/team.ics", "GET /calendars/team.ics"}) {
    EXPECT_EQ(Decide(line), "refused") << line;
  }
}

// Mode 1 opens the whole published folder for reading, and mode 2 grants full access without a
// login. Under mode 3 only the owner gets in: al is refused in spite of a full share on the
// calendar.
TEST_F(Authorization, APublishModeThatWasSetHolds) {
  AccountSandbox::Set(OptionScope::Mailbox, "po/jo", "Publish Access Mode", "1");
  EXPECT_EQ(Decide("GET /calendars/jo@po/"), "R SF:po/jo/");
  AccountSandbox::Set(OptionScope::Mailbox, "po/jo", "Publish Access Mode", "2");
  EXPECT_EQ(Decide("PUT /calendars/jo@po/team.ics"), "F SF:po/jo/");

  sandbox_.Configure(Concat(kDavOn, "'Publish Access Mode' = 3\n"));
  Share("Calendar", "PO/AL", "F");
  EXPECT_EQ(Decide("GET /calendars/jo@po/team.ics"), "refused");
  EXPECT_EQ(Decide("GET /calendars/jo@po/team.ics", "al@po"), "refused");
  EXPECT_EQ(Decide("GET /calendars/jo@po/team.ics", "jo@po"), "F SF:po/jo/");
}

TEST_F(Authorization, AutodiscoverMayGoWithoutALoginExceptForMobileSync) {
  constexpr std::string_view kLine = "POST /Autodiscover/Autodiscover.xml";
  // The schema named in the body is the one thing that differs between these requests, so it alone
  // decides between them.
  const auto asking_for = [](std::string_view schema) {
    return Concat("<Autodiscover><Request><AcceptableResponseSchema>",
                  "http://schemas.microsoft.com/exchange/autodiscover/", schema,
                  "</AcceptableResponseSchema></Request></Autodiscover>");
  };
  // Turning Autodiscover on is not enough for a request without a login; its authentication has to
  // be switched off explicitly.
  sandbox_.Configure("AutoDiscover = 1\n");
  EXPECT_EQ(Decide(kLine, "", asking_for("outlook/responseschema/2006a")), "refused");
  sandbox_.Configure("AutoDiscover = 1\n'AutoDiscover Authentication' = 0\n");
  EXPECT_EQ(Decide(kLine, "", asking_for("outlook/responseschema/2006a")), "F ");
  EXPECT_EQ(Decide(kLine, "", asking_for("mobilesync/responseschema/2006")), "refused");
}

// The bar takes effect through 'Check Service Access' and is limited to ActiveSync, as al can
// still reach the calendar. The last form, with "x" after the handler's name, shows that a longer
// path with the same beginning is barred too.
TEST_F(Authorization, ABarFromActiveSyncHoldsForEveryURLThatItsHandlerClaims) {
  sandbox_.Configure("[System]\n'Check Service Access' = 1\n");
  AccountSandbox::Set(OptionScope::Mailbox, "po/al", "ActiveSync", "0");
  EXPECT_EQ(Decide("OPTIONS /calendar/", "al@po"), "F SF:po/al/Calendar");
  for (const std::string_view rest : {"", "/", "?Cmd=Sync", "x?Cmd=Sync"}) {
    EXPECT_EQ(Decide(Concat("POST /Microsoft-Server-ActiveSync", rest), "al@po"), "refused") << rest;
  }
}

}  // namespace
}  // namespace ombrelin
