#include <thread>

#include <gmock/gmock.h>

#include "foundation/errors.h"
#include "foundation/files.h"
#include "ombrelin/ombrelin.h"
#include "providers/logins.h"
#include "providers/provider_set.h"
#include "support/account_sandbox.h"
#include "support/http_requests.h"

namespace ombrelin {
namespace {

using testing::AllOf;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

struct Answer {
  int32_t Result = 0;
  std::string Text;

  int Status() const { return ToInt(FindAfterSubString(Text, " ").value_or("")); }
};

Answer Send(std::string_view request) {
  char* response = nullptr;
  uint32_t length = 0;
  const int32_t result = ProcessHTTPMessage(request.data(), request.size(), &response, &length, nullptr, nullptr);
  Answer answer{result, std::string(response, length)};
  FreeHTTPResponse(response);
  return answer;
}

std::string AsJo() { return BasicAuthorization("jo@po", "jo-secret"); }

class FrontDoor : public testing::Test {
 protected:
  FrontDoor() { Configure(""); }
  ~FrontDoor() override { Ombrelin_Uninit(); }

  /// The next request starts the library with these settings.
  void Configure(std::string_view service_settings, std::string_view server_settings = {}) {
    Ombrelin_Uninit();
    sandbox_.Configure(Concat(server_settings, "[Services.HTTPMail]\n'Remote Notification Mode' = 0\n",
                              "'CALDAV Status' = 1\n", service_settings));
  }

  std::string Printed() const { return sandbox_.Output(OutputChannel::StandardOutput); }

  AccountSandbox sandbox_;
};

TEST_F(FrontDoor, AnswersSomeRequestsWithoutALogin) {
  const std::pair<std::string_view, int> cases[] = {
      {"GET /SyncML", 200},
      {"HEAD /", 200},
      {"GET /calendar/", 401},
      {"OPTIONS /", 200},
      {"OPTIONS /dav/calendars/user/jo@po/", 200},
      {"DELETE /dav/calendars/user/jo@po/", 401},
      {"OPTIONS /dav/", 401},
      {"OPTIONS /Microsoft-Server-ActiveSync?User=jo@po", 401},
      {"PROPFIND /MyFiles/a@b.txt", 401},
      {"PROPFIND /.well-known/carddav", 301},
      {"GET /autodiscover/autodiscover.json?Email=a&Protocol=Ews", 401},
  };
  for (const auto& [line, status] : cases) {
    const Answer answer = Send(RawRequest(line));
    EXPECT_EQ(answer.Status(), status) << line;
    EXPECT_EQ(answer.Result, OMBRELIN_HANDLED) << line;
  }
  EXPECT_EQ(Send("").Status(), 401);
}

TEST_F(FrontDoor, RefusesURLsThatReachForWhatIsNotTheirs) {
  for (const std::string_view uri :
       {"/a/../b", "/MyFiles/.%2E/al", "/MyFiles/%#46;%#46;/al", "/MyFiles/a%00", "/calendar/jo@po/calendar/a%2fb.ics",
        "/calendar/al@po%2fjo/calendar/", "/calendar/jo%5cx@po/calendar/", "/calendars/jo@po/index.xml",
        "/calendars/jo@po/Access%2eXML?.ics"}) {
    const Answer answer = Send(RawRequest(Concat("GET ", uri), AsJo()));
    EXPECT_EQ(answer.Result, OMBRELIN_FAILED) << uri;
    EXPECT_THAT(answer.Text, AllOf(StartsWith("HTTP/1.1 403 Forbidden\r\n"), EndsWith("</D:multistatus>\r\n"))) << uri;
  }
}

TEST_F(FrontDoor, TextFromTheClientCannotBreakOutOfTheAnswer) {
  const auto json = [](std::string_view domain) {
    return Concat("GET /autodiscover/autodiscover.json?Email=jo@", domain, "&protocol=activesync HTTP/1.1\r\n");
  };
  EXPECT_THAT(Send(json("po") + "Host: h\"\r\n\r\n").Text,
              EndsWith(R"({"Protocol":"ActiveSync","Url":"https://po/Microsoft-Server-ActiveSync"})"));
  EXPECT_THAT(Send(json("p%22o") + "\r\n").Text, Not(HasSubstr("https://p")));
  EXPECT_THAT(Send(RawRequest("GET /calendar/j%0d%0aX:%22o@po/calendar/")).Text, Not(HasSubstr("\nX:")));
}

TEST_F(FrontDoor, ChallengesNameTheRealmAndTheAllowedSchemes) {
  constexpr std::string_view kLine = "PROPFIND /dav/calendars/user/Jo@Po/Calendar/";
  EXPECT_THAT(Send(RawRequest(kLine)).Text,
              AllOf(StartsWith("HTTP/1.1 401 Access Denied\r\n"), HasSubstr(": Digest Realm=\"po/jo\",nonce=\"<"),
                    HasSubstr(": Basic Realm=\"po/jo\"\r\n"), Not(HasSubstr("Bearer"))));
  EXPECT_THAT(Send(RawRequest(kLine, BasicAuthorization("al@po", "al-secret"))).Text, HasSubstr("\"po/al@jo\""));
  EXPECT_THAT(Send(RawRequest("GET /tasks/a")).Text, HasSubstr("\"TQCALDAV\""));

  Configure("'Allow Token Authentication' = 1\n'Allow Basic Authentication' = 0\n'Allow SOAP Autodiscovery' = 1\n");
  EXPECT_THAT(Send(RawRequest("GET /x", AsJo())).Text,
              AllOf(HasSubstr(": Bearer client_id="), HasSubstr("\"TQHTTPMail\""), HasSubstr("X-SOAP-Enabled: True"),
                    Not(HasSubstr("Basic"))));
  EXPECT_THAT(Send(RawRequest("GET /x", "Authorization: Bearer\r\n")).Text, HasSubstr("application/json"));
  EXPECT_THAT(Send(RawRequest("GET /x", "Authorization: Bearer t\r\n")).Text, HasSubstr("text/xml"));
}

TEST_F(FrontDoor, ANarrowGrantReachesNoOtherHandler) {
  Configure("'Publish Access Mode' = 2\n", "AutoDiscover = 1\n'AutoDiscover Authentication' = 0\n");
  EXPECT_EQ(Send(RawRequest("BDELETE /Autodiscover/a/b/c/Inbox/")).Status(), 401);
  EXPECT_EQ(Send(RawRequest("BDELETE /calendars/jo@po/b/c/Inbox/")).Status(), 401);
  EXPECT_EQ(Send(RawRequest("BDELETE /Microsoft-Server-ActiveSync/a/b/c/Inbox/", AsJo())).Status(), 401);

  const Answer unclaimed = Send(RawRequest("BREW /x", AsJo()));
  EXPECT_EQ(unclaimed.Result, OMBRELIN_NOT_HANDLED);
  EXPECT_EQ(unclaimed.Status(), 400);
}

TEST_F(FrontDoor, ALoginGetsTheFoldersThatItsServiceNeeds) {
  Configure("'File Root Enabled' = 1\n", "ActiveSync = 1\n");
  sandbox_.Write("Postoffices/po/MAILROOT/jo/keep", "");
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/tqhttpmail/", "MAILROOT/jo/Deleted Items"},
      {"/calendar/", "MAILROOT/jo/Tasks"},
      {"/Microsoft-Server-ActiveSync", "MAILROOT/jo/Sent Items"},
      {"/MyFiles/", "FILEROOT/jo"},
  };
  for (const auto& [uri, folder] : cases) {
    const std::string path = sandbox_.Path(Concat("Postoffices/po/", folder));
    EXPECT_FALSE(FolderExists(path)) << uri;
    Send(RawRequest(Concat("OPTIONS ", uri), AsJo()));
    EXPECT_TRUE(FolderExists(path)) << uri;
  }
}

TEST_F(FrontDoor, AFailingProviderIsA500AndNeverAnException) {
  struct BrokenOptions : OptionProvider {
    std::optional<std::string> GetOption(OptionScope, std::string_view, std::string_view) override {
      throw Exception("broken");
    }
    void SetOption(OptionScope, std::string_view, std::string_view, std::string_view) override {}
  };
  ASSERT_EQ(Ombrelin_Init(nullptr), 1);
  ProviderSet providers = *CurrentProviders();
  providers.Options = std::make_shared<BrokenOptions>();
  InstallProviders(providers);

  EXPECT_EQ(Send(RawRequest("GET /calendars/jo@po/a.ics")).Status(), 500);
  EXPECT_THAT(sandbox_.Output(OutputChannel::EventLog), HasSubstr("WorkerThread (PHMFC) handled an exception"));
}

TEST_F(FrontDoor, FirstRequestsArrivingTogetherStartTheLibraryOnce) {
  Configure("'Startup And Shutdown Logging Enabled' = 1\n");
  for (int run = 1; run <= 2; ++run) {
    {
      std::jthread clients[8];
      for (auto& client : clients) {
        client = std::jthread([] { EXPECT_EQ(Send(RawRequest("OPTIONS /calendar/", AsJo())).Status(), 200); });
      }
    }
    Ombrelin_Uninit();
    EXPECT_EQ(GetNumDelimitedItemsEx(Printed(), "Ombrelin_Init Module Initialized") - 1, run);
    EXPECT_EQ(GetNumDelimitedItemsEx(Printed(), "Ombrelin_Uninit Module Uninitialized") - 1, run);
  }
}

TEST_F(FrontDoor, TheTraceShowsARequestWithoutItsSecrets) {
  Configure("'Debug Logging Level' = 10\n");
  Send(RawRequest("POST /x", "Cookie: hush1\r\nauthorization: Basic hush2\r\n",
                  "<SyncML><Cred xmlns='x'><Data>hush3</Data></Cred><Shown/><Cred><Data>hush4"));
  Send(RawRequest("POST /x", "", "\x02\xA4\x01\x6A\x05hush5"));
  EXPECT_THAT(Printed(),
              AllOf(HasSubstr("Recv=POST /x HTTP/1.1{CRLF}"), HasSubstr("<Shown/>"), Not(HasSubstr("hush"))));
}

TEST_F(FrontDoor, ASubscriberIsEnteredInTheMailboxAndTakenOutAgain) {
  sandbox_.Write("Postoffices/po/MAILROOT/jo/keep", "");
  const auto table = [&] {
    std::string text;
    const std::string mailbox = sandbox_.Path("Postoffices/po/MAILROOT/jo/");
    const auto names = ListNames(mailbox, "_activity*");
    for (const std::string& name : *names) text += sandbox_.Read(mailbox + name);
    return text;
  };
  RegisterSubscriber("jo", "po", nullptr, 0);
  EXPECT_THAT(table(), AllOf(HasSubstr("X-SUBSCRIBE"), HasSubstr("HTTP(IIS)")));
  DeregisterSubscriber("jo", "po", "TessarouteEASPool", 0);
  EXPECT_EQ(table(), "");
}

TEST_F(FrontDoor, AHostMayMakeThePassesOverWaitsItself) {
  ASSERT_EQ(Ombrelin_Init(nullptr), 1);
  EXPECT_EQ(GlobalProcessPingList(0), 1);
  EXPECT_EQ(GlobalProcessPingList(1), 1);
  // A lent thread makes passes until the library stops.
  std::thread lent([] { EXPECT_EQ(GlobalPingingThreadFunction(), 1); });
  EXPECT_EQ(Ombrelin_Uninit(), 1);
  lent.join();
}

TEST_F(FrontDoor, AnUnknownEventLeavesTheOutputsAlone) {
  char* response = nullptr;
  uint32_t length = 7;
  EXPECT_EQ(GetEventResponseData("0123456789ABCDEF0123456789ABCDEF", &response, &length, 0), 0);
  EXPECT_EQ(response, nullptr);
  EXPECT_EQ(length, 7u);
}

}  // namespace
}  // namespace ombrelin
