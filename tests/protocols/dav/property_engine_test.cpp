// The multistatus writer and the property engine, on entries that need no store.
#include <span>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/xml_document.h"
#include "protocols/dav/framework/client_names.h"
#include "protocols/dav/properties/multistatus.h"
#include "support/http_requests.h"
#include "support/sandbox.h"

namespace ombrelin {
namespace {

using testing::AllOf;
using testing::HasSubstr;
using testing::Not;

class PropertyEngine : public testing::Test {
 protected:
  MESSAGECOMMANDPACK Propfind(std::string_view uri, std::string_view body, bool logged_in = true) {
    MESSAGECOMMANDPACK command = InitMessageCommandPack(RawRequest(Concat("PROPFIND ", uri), "Depth: 0\r\n", body));
    if (logged_in) {
      command.Postoffice = "example.test";
      command.Mailbox = "jo";
      command.AuthState = CredentialState::Authenticated;
      command.Resource.ResourcePostoffice = "example.test";
      command.Resource.ResourceMailbox = "jo";
    }
    attributes_.ParseRequest(command);
    return command;
  }

  /// The document that one entry makes, which must parse.
  std::string Answer(const MESSAGECOMMANDPACK& command, const DavEntry& entry) {
    Multistatus answer(attributes_, command, QueryType::Propfind);
    EXPECT_TRUE(answer.Report(entry));
    std::string xml = answer.Finish();
    EXPECT_TRUE(XmlDocument::Parse(xml)) << xml;
    return xml;
  }

  /// The text of the propstat whose status holds `status`.
  static std::string Propstat(std::string_view xml, std::string_view status) {
    const auto document = XmlDocument::Parse(xml);
    for (const XmlNode propstat : document->SelectAll("//D:propstat")) {
      if (Contains(propstat.ChildText("D:status").value_or(""), status)) {
        XmlWriter writer;
        propstat.WriteTo(writer);
        return writer.Finish();
      }
    }
    return {};
  }

  Sandbox sandbox_{"[Services.HTTPMail]\n\"CALDAV Status\" = 1\n\"CardDAV Status\" = 1\n"};
  RequestAttributes attributes_;
  const DavEntry calendar_{.Class = ObjectClass::Collection,
                           .Role = CollectionRole::Calendar,
                           .Href = "/dav/calendars/user/jo@example.test/Calendar/",
                           .Folder = "Calendar"};
};

TEST_F(PropertyEngine, MatchesNamesByTheirNamespaceWhateverThePrefix) {
  struct Case {
    std::string_view Body;
    std::string_view Found;
  };
  const Case cases[] = {
      {R"(<propfind xmlns="DAV:"><prop><getetag/></prop></propfind>)", "<D:getetag>"},
      {R"(<D:propfind xmlns:D="DAV:"><D:prop><x:getetag xmlns:x="DAV:"/></D:prop></D:propfind>)", "<D:getetag>"},
      {R"(<propfind><prop><GETETAG/></prop></propfind>)", "<D:getetag>"},
      {R"(<A:propfind xmlns:A="DAV:" xmlns:B="http://apple.com/ns/ical/"><A:prop><B:calendar-color/></A:prop>
          </A:propfind>)",
       "<IC:calendar-color>#711A76FF</IC:calendar-color>"},
      {R"(<propfind xmlns="DAV:"><prop><getctag xmlns="http://calendarserver.org/ns/"/></prop></propfind>)",
       "<CS:getctag>\"11111111\"</CS:getctag>"},
  };
  for (const Case& test : cases) {
    const std::string xml = Answer(Propfind("/dav/calendars/user/jo@example.test/Calendar/", test.Body), calendar_);
    EXPECT_THAT(Propstat(xml, "200"), HasSubstr(test.Found)) << test.Body;
    EXPECT_EQ(Propstat(xml, "404"), "") << test.Body;
  }
}

TEST_F(PropertyEngine, ListsWhatItCannotAnswerInItsOwnNamespace) {
  const std::string xml = Answer(Propfind("/dav/calendars/user/jo@example.test/Calendar/",
                                          R"(<D:propfind xmlns:D="DAV:" xmlns:Q="urn:example:q"><D:prop>)"
                                          R"(<Q:colour/><D:lockdiscovery/><D:getetag/></D:prop></D:propfind>)"),
                                 calendar_);
  const std::string missing = Propstat(xml, "404");
  EXPECT_THAT(missing, HasSubstr(R"(<colour xmlns="urn:example:q"/>)"));
  EXPECT_THAT(missing, HasSubstr(R"(<lockdiscovery xmlns="DAV:"/>)"));
  EXPECT_THAT(Propstat(xml, "200"), HasSubstr("<D:getetag>"));
}

TEST_F(PropertyEngine, TellsAStrangerOnlyWhereToLogIn) {
  const std::string xml = Answer(Propfind("/",
                                          R"(<propfind xmlns="DAV:"><prop><current-user-principal/>)"
                                          R"(<displayname/><owner/><resourcetype/></prop></propfind>)",
                                          false),
                                 {.Href = "/"});
  EXPECT_THAT(Propstat(xml, "200"), HasSubstr("<D:href>/tessaroute/principals/users/</D:href>"));
  // What a stranger may not see is missing, and the properties after it are answered all the same.
  EXPECT_THAT(Propstat(xml, "404"), AllOf(HasSubstr("displayname"), HasSubstr("owner")));
  EXPECT_THAT(Propstat(xml, "200"), HasSubstr("<D:collection/>"));
}

TEST_F(PropertyEngine, WritesNamesThatLookLikeMarkupAsText) {
  const MESSAGECOMMANDPACK command =
      Propfind("/MyFiles/", R"(<propfind xmlns="DAV:"><prop><displayname/></prop></propfind>)");
  const std::string xml = Answer(
      command,
      {.Class = ObjectClass::Collection, .Role = CollectionRole::Files, .Href = "/MyFiles/x/", .Name = "a<b>&]]>c"});
  const auto document = XmlDocument::Parse(xml);
  EXPECT_EQ(document->Select("//D:displayname").Text(), "a<b>&]]>c");
}

TEST_F(PropertyEngine, DescribesNoEntryWhoseIdCannotBeAnItems) {
  const MESSAGECOMMANDPACK command = Propfind("/calendars/jo@example.test/x.ics", "");
  Multistatus answer(attributes_, command, QueryType::Propfind);
  EXPECT_FALSE(answer.Report({.Class = ObjectClass::PublishedCalendar, .Href = "/x", .Name = std::string(64, 'a')}));
  EXPECT_TRUE(answer.Report({.Class = ObjectClass::PublishedCalendar, .Href = "/x", .Name = std::string(63, 'a')}));
  EXPECT_EQ(answer.Count(), 1);
}

TEST_F(PropertyEngine, AnswersAllpropWithoutTheOptionalOnes) {
  const std::string xml = Answer(
      Propfind("/dav/calendars/user/jo@example.test/Calendar/", R"(<propfind xmlns="DAV:"><allprop/></propfind>)"),
      calendar_);
  const std::string found = Propstat(xml, "200");
  EXPECT_THAT(found, HasSubstr("<D:resourcetype><C:calendar/><D:collection/></D:resourcetype>"));
  EXPECT_THAT(found, HasSubstr("<D:displayname>Calendar [jo]</D:displayname>"));
  EXPECT_THAT(found, Not(HasSubstr("quota-available-bytes")));
  EXPECT_THAT(found, Not(HasSubstr("lockdiscovery")));
}

TEST_F(PropertyEngine, AnswersTheNamesOfOneRequestForEachEntryOfItsOwn) {
  const MESSAGECOMMANDPACK command =
      Propfind("/MyFiles/", R"(<D:propfind xmlns:D="DAV:" xmlns:Q="urn:example:q"><D:prop><D:getcontenttype/>)"
                            R"(<Q:colour/><D:displayname/><D:supported-report-set/></D:prop></D:propfind>)");
  Multistatus answer(attributes_, command, QueryType::Propfind);
  const DavEntry folder{
      .Class = ObjectClass::Collection, .Role = CollectionRole::Files, .Href = "/MyFiles/a/", .Name = "a"};
  const DavEntry file{.Class = ObjectClass::File, .Role = CollectionRole::Files, .Href = "/MyFiles/b", .Name = "b"};
  for (const DavEntry* entry : {&folder, &file, &folder}) EXPECT_TRUE(answer.Report(*entry));
  const auto document = XmlDocument::Parse(answer.Finish());
  ASSERT_TRUE(document);
  const auto responses = document->Root().Children("D:response");
  ASSERT_EQ(responses.size(), 3);
  for (size_t at = 0; at < responses.size(); ++at) {
    XmlWriter text;
    responses[at].WriteTo(text);
    const std::string xml = text.Finish();
    const bool is_file = at == 1;
    EXPECT_THAT(Propstat(xml, "200"),
                HasSubstr(is_file ? "<D:getcontenttype>application/binary" : "<D:getcontenttype>httpd/unix-directory"))
        << xml;
    EXPECT_THAT(Propstat(xml, "200"), HasSubstr(is_file ? "<D:displayname>b<" : "<D:displayname>a<")) << xml;
    // A file has no reports, and says so in the list of what is missing, as every entry lists the unknown name.
    EXPECT_EQ(Contains(Propstat(xml, "200"), "supported-report-set"), !is_file) << xml;
    EXPECT_EQ(Contains(Propstat(xml, "404"), R"(<supported-report-set xmlns="DAV:"/>)"), is_file) << xml;
    EXPECT_THAT(Propstat(xml, "404"), HasSubstr(R"(<colour xmlns="urn:example:q"/>)")) << xml;
  }
}

TEST_F(PropertyEngine, AnswersAllpropForEachEntryOfAListingAsForItAlone) {
  const DavEntry entries[] = {
      calendar_,
      {.Class = ObjectClass::File, .Role = CollectionRole::Files, .Href = "/MyFiles/b", .Name = "b"},
      {.Class = ObjectClass::Collection,
       .Role = CollectionRole::AddressBook,
       .Href = "/dav/addressbooks/user/jo@example.test/Contacts/",
       .Folder = "Contacts"},
  };
  const MESSAGECOMMANDPACK command =
      Propfind("/dav/calendars/user/jo@example.test/Calendar/", R"(<propfind xmlns="DAV:"><allprop/></propfind>)");
  const auto responses = [&](std::span<const DavEntry> listed) {
    Multistatus answer(attributes_, command, QueryType::Propfind);
    for (const DavEntry& entry : listed) EXPECT_TRUE(answer.Report(entry));
    std::vector<std::string> written;
    const auto document = XmlDocument::Parse(answer.Finish());
    for (const XmlNode response : document->Root().Children("D:response")) {
      XmlWriter text;
      response.WriteTo(text);
      written.push_back(text.Finish());
    }
    return written;
  };
  const auto listing = responses(entries);
  ASSERT_EQ(listing.size(), std::size(entries));
  for (size_t at = 0; at < listing.size(); ++at) {
    EXPECT_EQ(listing[at], responses(std::span(entries).subspan(at, 1)).at(0));
    EXPECT_THAT(listing[at], HasSubstr("<D:supported-privilege-set>"));
  }
}

TEST_F(PropertyEngine, NamesForPropnameWhatAllpropWrites) {
  const DavEntry entries[] = {
      calendar_,
      {.Class = ObjectClass::Collection,
       .Role = CollectionRole::AddressBook,
       .Href = "/dav/addressbooks/user/jo@example.test/Contacts/",
       .Folder = "Contacts"},
      {.Class = ObjectClass::File, .Role = CollectionRole::Files, .Href = "/MyFiles/b", .Name = "b"},
  };
  // The names of the properties that a propstat holds; for propname, each must be an empty element.
  const auto names = [](const std::string& xml, bool empty) {
    std::vector<std::string> found;
    const auto document = XmlDocument::Parse(xml);
    for (XmlNode node = document->Select("//D:prop").FirstChild(); node; node = node.NextSibling()) {
      found.emplace_back(node.Name());
      EXPECT_TRUE(!empty || !node.FirstChild()) << xml;
    }
    return found;
  };
  for (const DavEntry& entry : entries) {
    const std::string all = Answer(Propfind(entry.Href, R"(<propfind xmlns="DAV:"><allprop/></propfind>)"), entry);
    const std::string named = Answer(Propfind(entry.Href, R"(<propfind xmlns="DAV:"><propname/></propfind>)"), entry);
    const auto expected = names(Propstat(all, "200"), false);
    EXPECT_GT(expected.size(), 5) << all;
    EXPECT_EQ(names(Propstat(named, "200"), true), expected) << named;
  }
}

TEST(Hrefs, EscapeANameBelowACollectionAsInItsWholePath) {
  for (const std::string_view collection : {"/MyFiles/Letters", "/dav/calendars/user/jo@example.test/Calendar", ""}) {
    for (const std::string_view name :
         {"a b.txt", "x&y@z{1}%.ics", "caf\xC3\xA9 +;=.pdf", "a/b", "/", "jo@example.test"}) {
      EXPECT_EQ(HrefBelow(HrefOf(Concat(collection, "/")), name), HrefOf(Concat(collection, "/", name)))
          << collection << " " << name;
    }
  }
}

TEST(Hrefs, EscapeEachSegmentAsClientsWriteIt) {
  for (const auto& [path, href] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
           {"/MyFiles/a b.txt", "/MyFiles/a%20b.txt"},
           {"/dav/calendars/user/jo@example.test/Calendar/", "/dav/calendars/user/jo@example.test/Calendar/"},
           {"x&y{1}%~!*'().ics", "/x%26y%7B1%7D%25~!*'().ics"},
           {"caf\xC3\xA9 +;=?#.pdf", "/caf%C3%A9%20%2B%3B%3D%3F%23.pdf"},
           {"a\tb\x7f\"<>|\\^[]`$,:", "/a%09b%7F%22%3C%3E%7C%5C%5E%5B%5D%60%24%2C%3A"},
           {"%40 @", "/%2540%20@"},
           {"//a//b/", "/a/b/"},
           {"", "/"},
       }) {
    EXPECT_EQ(HrefOf(path), href) << path;
  }
  EXPECT_EQ(HrefBelow("/MyFiles/full/", "x@y z"), "/MyFiles/full/x@y%20z");
  EXPECT_EQ(HrefBelow("/MyFiles/full/", ""), "/MyFiles/full/");
}

TEST(ClientPaths, RefuseWhatDecodesToAnotherPlace) {
  struct Case {
    std::string_view URI;
    bool Plain;
  };
  const Case cases[] = {
      {"/dav/calendars/user/jo%40example.test/Calendar/a%20b.ics", true},
      {"/dav/addressbooks/user/jo@example.test/%24VCFROOT/", true},
      {"/calendars/jo@example.test/team.ics?x=../..", true},
      {"/dav/calendars/user/jo@example.test/%2e%2e/al/Calendar/", false},
      {"/dav/calendars/user/jo@example.test/Calendar%2f..%2f..%2fal/", false},
      {"/MyFiles/a%5c..%5cb", false},
      {"/MyFiles/a%00b", false},
      {"/contacts/.%2E/x.vcf", false},
      {"/calendar/%0d%0aX-Injected:%201/", false},
  };
  for (const Case& test : cases) EXPECT_EQ(IsPlainClientPath(test.URI), test.Plain) << test.URI;
}

}  // namespace
}  // namespace ombrelin
