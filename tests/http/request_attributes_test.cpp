/*
 * Checks how a request line and its headers become attributes: the kind of URL, the login, folder
 * and item in it, and a set of flags. The tests share a fixture that parses for one fixed user
 * under settings with calendars and address books on. The last test turns to the conversion of a
 * client's file path into a directory name, which depends on what is on the disk.
 */
#include "http/request_attributes.h"

#include <gtest/gtest.h>

#include "http/file_area_paths.h"
#include "support/http_requests.h"
#include "support/sandbox.h"

namespace ombrelin {
namespace {

class RequestClassification : public testing::Test {
 protected:
  // The mailbox and postoffice are set by hand, as flags such as IsCalendarHome compare the login
  // in the URL with them.
  static RequestAttributes Parse(std::string_view line, std::string_view headers = {}) {
    MESSAGECOMMANDPACK command = InitMessageCommandPack(RawRequest(line, headers));
    command.Mailbox = "jo";
    command.Postoffice = "po";
    RequestAttributes attributes;
    // The front door parses a request several times.
    attributes.ParseRequest(command);
    // The second parse starts from filled attributes, so anything that is appended or left over
    // from the first would show in the results.
    attributes.ParseRequest(command);
    return attributes;
  }

  // Parse is static and gets no settings passed in; the sandbox must therefore exist while a test
  // parses.
  Sandbox sandbox_{"[Services.HTTPMail]\n'CALDAV Status' = 1\n'CardDAV Status' = 1\n"};
};

TEST_F(RequestClassification, SplitsTheURL) {
  using enum URLPrefixKind;
  // Login joins name and domain with "@", so a lone "@" means that the URL named nobody. A segment
  // without "@", such as "jo" in the first case, counts as a folder. Folders come out in the
  // mailbox coding: "R{amp}D_é" gives "R&-D_&AOk-", where "&-" stands for the ampersand and "AOk"
  // is U+00E9 in base64.
  const struct {
    std::string_view Line;
    URLPrefixKind Kind;
    std::string_view Login, Folder, Item;
  } cases[] = {
      {"PROPFIND /dav/calendars/user/jo/Calendar/", Calendar, "@", "/jo/Calendar", ""},
      {"PROPFIND /dav/calendars/user/jo%40po/My%20Plans/", Calendar, "jo@po", "/My Plans", ""},
      {"PROPFIND /dav/calendars/user/jo@po/R%7Bamp%7DD_%C3%A9/", Calendar, "jo@po", "/R&-D_&AOk-", ""},
      {"PUT /dav/calendars/user/al%40po/Work/u@host.ics", Calendar, "al@po", "/Work", "u@host.ics"},
      {"PUT /calendar/abc.ics", Calendar, "@", "/calendar", "abc.ics"},
      {"PUT /calendar/u%40host.ics", Calendar, "@", "/calendar", "u@host.ics"},
      {"PROPFIND /calendar", Calendar, "@", "/calendar", ""},
      {"PROPFIND /jo@example.test/", Calendar, "jo@example.test", "", ""},
      {"GET /calendars/jo@po/team.ics?x=/y", WebCal, "jo@po", "/calendar", "team.ics"},
      {"PROPFIND /contacts/jo@example.test/contacts/", AddressBook, "jo@example.test", "/contacts", ""},
      {"GET /contacts/0123456789ABCDEF0123.VCF", AddressBook, "@", "/contacts", "0123456789ABCDEF0123.VCF"},
      {"PROPFIND /dav/addressbooks/user/jo@po/Second/", AddressBook, "jo@po", "/Second", ""},
      {"PROPFIND /tessaroute/principals/jo@po/", Principals, "jo@po", "", ""},
      {"GET /tqhttpmail/data/jo@po/folders/Inbox/1.MAI", None, "@", "", ""},
      {"PROPFIND /MyFiles/contacts/a@b.txt", None, "@", "", ""},
  };
  for (const auto& expected : cases) {
    SCOPED_TRACE(expected.Line);
    const RequestAttributes attributes = Parse(expected.Line);
    EXPECT_EQ(attributes.PrefixKind, expected.Kind);
    EXPECT_EQ(attributes.LoginName + "@" + attributes.LoginDomain, expected.Login);
    EXPECT_EQ(attributes.FolderPath, expected.Folder);
    EXPECT_EQ(attributes.ItemName, expected.Item);
  }
}

TEST_F(RequestClassification, SetsEachFlagForItsOwnURLsOnly) {
  using A = RequestAttributes;
  // Each No is a near miss of its Yes: a longer name, another user's home, or a level too deep or
  // too shallow. The principal matches without regard to case, yet "jo@pot" must not pass as
  // "jo@po".
  const struct {
    bool A::*Flag;
    std::string_view Yes, No;
  } cases[] = {
      {&A::IsActiveSync, "/microsoft-server-activesync?Cmd=Sync", "/x/Microsoft-Server-ActiveSync"},
      {&A::IsMyFiles, "/myfiles", "/MyFilesOld/"},
      {&A::IsWebCal, "/calendars?x", "/calendarsx"},
      {&A::IsCalendarHome, "/dav/calendars/user/jo%40po/", "/dav/calendars/user/al@po/"},
      {&A::IsAddressBookHome, "/dav/addressbooks/user/jo@po", "/dav/addressbooks/user/jo@po/Contacts/"},
      {&A::IsHomeSubPath, "/dav/calendars/user/jo@po/Tasks/", "/dav/calendars/user/jo@po/"},
      {&A::IsAuthorizedPrincipal, "/tessaroute/principals/JO%40po/", "/tessaroute/principals/jo@pot/"},
      {&A::IsGAL, "/dav/addressbooks/user/jo@po/%24VCFROOT/", "/$VCFROOTS/"},
      {&A::IsOutbox, "/dav/calendars/user/jo@po/Outbox%24/", "/dav/calendars/user/jo@po/Outbox/"},
      {&A::IsDAVRoot, "/calendar/jo@po/", "/contacts/a@b.VCF"},
      {&A::IsDAVPath, "/DAV", "/dav/x"},
  };
  for (const auto& [flag, yes, no] : cases) {
    EXPECT_TRUE(Parse(Concat("PROPFIND ", yes)).*flag) << yes;
    EXPECT_FALSE(Parse(Concat("PROPFIND ", no)).*flag) << no;
  }
  EXPECT_EQ(Parse("PROPFIND /", "Depth: Infinity\r\n").Depth, kInfiniteDepth);
  EXPECT_EQ(Parse("PROPFIND /", "Depth: 1\r\n").Depth, 1);

  // Replacing the fixture's settings takes both flags away from URLs of the kinds recognised
  // above.
  sandbox_.Configure("");
  EXPECT_FALSE(Parse("GET /calendars/jo@po/a.ics").IsWebCal);
  EXPECT_FALSE(Parse("PROPFIND /contacts/").IsContact);
}

TEST_F(RequestClassification, FileAreaNamesKeepTheCodingOfTheirDirectories) {
  const auto relative = [](std::string_view path) {
    return GetRelativeFolderPathFromClientPath(path, TrailingSlashes::Remove, "po", "jo");
  };
  EXPECT_EQ(relative("/myfiles/"), "$FILEROOT");
  EXPECT_EQ(relative("/MyFiles/R&D/a_b/"), "$FILEROOT/R&-D/a_b");
  // Once a directory exists under the coded name, "a_b" resolves to it: "&AF8-" is the underscore,
  // U+005F, in that coding. Before this the plain spelling was kept.
  sandbox_.Write("Postoffices/po/FILEROOT/jo/R&-D/a&AF8-b/x", "");
  EXPECT_EQ(relative("/MyFiles/R&D/a_b/"), "$FILEROOT/R&-D/a&AF8-b");
  // A path outside the file area comes back unchanged.
  EXPECT_EQ(relative("/Inbox/a_b"), "/Inbox/a_b");
}

}  // namespace
}  // namespace ombrelin
