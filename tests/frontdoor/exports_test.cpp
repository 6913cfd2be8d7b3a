/*
 * Drives the library through its exported C functions, as a host would, and checks the HTTP text
 * and result codes that come back. The fixture stops the library and writes new settings before a
 * test's requests; the first request, or Ombrelin_Init, starts it again. Send passes a whole
 * message, SendInPieces feeds the body bit by bit, and both copy the answer into an Answer before
 * they free the library's memory. Files, printed output and the event log are read back through
 * the sandbox.
 */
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

  // Takes what follows the first space and relies on ToInt to stop at the first non-digit:
  // HTTP/1.1 401 Access Denied leaves 401 Access Denied, which gives 401.
  int Status() const { return ToInt(FindAfterSubString(Text, " ").value_or("")); }
};

Answer Send(std::string_view request) {
  char* response = nullptr;
  uint32_t length = 0;
  const int32_t result = ProcessHTTPMessage(request.data(), request.size(), &response, &length, nullptr, nullptr);
  // The text is copied by length, so zero bytes in a body are kept, and it must be copied before
  // the response is freed.
  Answer answer{result, std::string(response, length)};
  FreeHTTPResponse(response);
  return answer;
}

std::string AsJo() { return BasicAuthorization("jo@po", "jo-secret"); }

class FrontDoor : public testing::Test {
 protected:
  FrontDoor() { Configure(""); }
  // Runs before sandbox_ is destroyed, so the library has stopped by the time its files go away.
  ~FrontDoor() override { Ombrelin_Uninit(); }

  /// The next request starts the library with these settings.
  void Configure(std::string_view service_settings, std::string_view server_settings = {}) {
    // The library is stopped first so that the next start reads the new text. Server settings go
    // ahead of the section header, since a line such as AutoDiscover = 1 placed after it would
    // belong to Services.HTTPMail.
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
    // A 401 or a redirect still counts as handled: the result says that the library produced the
    // answer, not that the client got what it asked for.
    EXPECT_EQ(answer.Result, OMBRELIN_HANDLED) << line;
  }
  EXPECT_EQ(Send("").Status(), 401);
}

TEST_F(FrontDoor, RefusesURLsThatReachForWhatIsNotTheirs) {
  // The escapes hide characters that matter in a path: .%2E and %#46;%#46; both decode to two
  // dots, %2f is a slash and %5c a backslash. Checks made on the raw URL alone would miss them.
  for (const std::string_view uri :
       {"/a/../b", "/MyFiles/.%2E/al", "/MyFiles/%#46;%#46;/al", "/MyFiles/a%00", "/calendar/jo@po/calendar/a%2fb.ics",
        "/calendar/al@po%2fjo/calendar/", "/calendar/jo%5cx@po/calendar/", "/calendars/jo@po/index.xml",
        "/calendars/jo@po/Access%2eXML?.ics"}) {
    const Answer answer = Send(RawRequest(Concat("GET ", uri), AsJo()));
    // The result is OMBRELIN_FAILED, yet there is a complete 403 answer to send to the client.
    EXPECT_EQ(answer.Result, OMBRELIN_FAILED) << uri;
    EXPECT_THAT(answer.Text, AllOf(StartsWith("HTTP/1.1 403 Forbidden\r\n"), EndsWith("</D:multistatus>\r\n"))) << uri;
  }
}

TEST_F(FrontDoor, TextFromTheClientCannotBreakOutOfTheAnswer) {
  const auto json = [](std::string_view domain) {
    return Concat("GET /autodiscover/autodiscover.json?Email=jo@", domain, "&protocol=activesync HTTP/1.1\r\n");
  };
  // The URL in the answer is built from the domain of the Email parameter, po, and not from the
  // Host header with its quote.
  EXPECT_THAT(Send(json("po") + "Host: h\"\r\n\r\n").Text,
              EndsWith(R"({"Protocol":"ActiveSync","Url":"https://po/Microsoft-Server-ActiveSync"})"));
  EXPECT_THAT(Send(json("p%22o") + "\r\n").Text, Not(HasSubstr("https://p")));
  // %0d%0a decodes to a line break. Copied as it is into a header, the mailbox name would start a
  // new line with X: in the answer.
  EXPECT_THAT(Send(RawRequest("GET /calendar/j%0d%0aX:%22o@po/calendar/")).Text, Not(HasSubstr("\nX:")));
}

TEST_F(FrontDoor, ChallengesNameTheRealmAndTheAllowedSchemes) {
  constexpr std::string_view kLine = "PROPFIND /dav/calendars/user/Jo@Po/Calendar/";
  // The realm is the domain, a slash and the mailbox in lower case, taken from the path: Jo@Po
  // becomes po/jo. Paths that name no mailbox get a fixed realm, as the TQCALDAV case below shows.
  EXPECT_THAT(Send(RawRequest(kLine)).Text,
              AllOf(StartsWith("HTTP/1.1 401 Access Denied\r\n"), HasSubstr(": Digest Realm=\"po/jo\",nonce=\"<"),
                    HasSubstr(": Basic Realm=\"po/jo\"\r\n"), Not(HasSubstr("Bearer"))));
  // A right login is refused what it may not reach, not asked for its password again.
  EXPECT_THAT(Send(RawRequest(kLine, BasicAuthorization("al@po", "al-secret"))).Text,
              AllOf(StartsWith("HTTP/1.1 403 Forbidden\r\n"), Not(HasSubstr("WWW-Authenticate"))));
  EXPECT_THAT(Send(RawRequest("GET /tasks/a")).Text, HasSubstr("\"TQCALDAV\""));

  Configure("'Allow Token Authentication' = 1\n'Allow Basic Authentication' = 0\n'Allow SOAP Autodiscovery' = 1\n");
  EXPECT_THAT(Send(RawRequest("GET /x", AsJo())).Text,
              AllOf(HasSubstr(": Bearer client_id="), HasSubstr("\"TQHTTPMail\""), HasSubstr("X-SOAP-Enabled: True"),
                    Not(HasSubstr("Basic"))));
  // The refusal's format depends on the token: an empty Bearer header gets JSON, one with a token
  // that is not accepted gets XML.
  EXPECT_THAT(Send(RawRequest("GET /x", "Authorization: Bearer\r\n")).Text, HasSubstr("application/json"));
  EXPECT_THAT(Send(RawRequest("GET /x", "Authorization: Bearer t\r\n")).Text, HasSubstr("text/xml"));
}

TEST_F(FrontDoor, ANarrowGrantReachesNoOtherHandler) {
  Configure("'Publish Access Mode' = 2\n", "AutoDiscover = 1\n'AutoDiscover Authentication' = 0\n");
  // The first two requests carry no login and get a 401 challenge. The third has jo's right
  // password, so it gets 403, since asking for the password again would change nothing.
  EXPECT_EQ(Send(RawRequest("BDELETE /Autodiscover/a/b/c/Inbox/")).Status(), 401);
  EXPECT_EQ(Send(RawRequest("BDELETE /calendars/jo@po/b/c/Inbox/")).Status(), 401);
  EXPECT_EQ(Send(RawRequest("BDELETE /Microsoft-Server-ActiveSync/a/b/c/Inbox/", AsJo())).Status(), 403);

  const Answer unclaimed = Send(RawRequest("BREW /x", AsJo()));
  // Even when no handler claims the method, a 400 answer is filled in; the result code lets a host
  // tell this from a request that the library dealt with.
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
    // The folder must be absent before its own request, so the cases also prove that earlier ones
    // did not create it: the /tqhttpmail/ login may not already have made Tasks.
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
  // The library is started by hand so that there is a provider set to copy. Only the options are
  // swapped in the copy, and nothing changes until InstallProviders puts it in place.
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
      // The inner block joins all eight threads at its end, so no request is still running when
      // the library is stopped.
      std::jthread clients[8];
      for (auto& client : clients) {
        client = std::jthread([] { EXPECT_EQ(Send(RawRequest("OPTIONS /calendar/", AsJo())).Status(), 200); });
      }
    }
    Ombrelin_Uninit();
    // The function counts the pieces around the text, one more than its occurrences. Output adds
    // up over both runs, so run 2 expects three pieces, which is two starts.
    EXPECT_EQ(GetNumDelimitedItemsEx(Printed(), "Ombrelin_Init Module Initialized") - 1, run);
    EXPECT_EQ(GetNumDelimitedItemsEx(Printed(), "Ombrelin_Uninit Module Uninitialized") - 1, run);
  }
}

TEST_F(FrontDoor, TheTraceShowsARequestWithoutItsSecrets) {
  Configure("'Debug Logging Level' = 10\n");
  // The header name is in lower case and the second Cred is never closed, so masking can't depend
  // on exact case or on finding an end tag. Shown must still appear, or an empty trace would pass.
  Send(RawRequest("POST /x", "Cookie: hush1\r\nauthorization: Basic hush2\r\n",
                  "<SyncML><Cred xmlns='x'><Data>hush3</Data></Cred><Shown/><Cred><Data>hush4"));
  Send(RawRequest("POST /x", "", "\x02\xA4\x01\x6A\x05hush5"));
  EXPECT_THAT(Printed(),
              AllOf(HasSubstr("Recv=POST /x HTTP/1.1{CRLF}"), HasSubstr("<Shown/>"), Not(HasSubstr("hush"))));
}

TEST_F(FrontDoor, ASubscriberIsEnteredInTheMailboxAndTakenOutAgain) {
  sandbox_.Write("Postoffices/po/MAILROOT/jo/keep", "");
  // Joins the text of every _activity file in the mailbox, so the checks don't depend on which
  // file holds the entry. An emptied file and a removed one both read as nothing.
  const auto table = [&] {
    std::string text;
    const std::string mailbox = sandbox_.Path("Postoffices/po/MAILROOT/jo/");
    const auto names = ListNames(mailbox, "_activity*");
    for (const std::string& name : *names) text += sandbox_.Read(mailbox + name);
    return text;
  };
  RegisterSubscriber("jo", "po", nullptr, 0);
  EXPECT_THAT(table(), AllOf(HasSubstr("X-SUBSCRIBE"), HasSubstr("HTTP(IIS)")));
  // The entry was registered with a null pool name and is removed under this one, so the library
  // has to treat null as this name.
  DeregisterSubscriber("jo", "po", "TessarouteEASPool", 0);
  EXPECT_EQ(table(), "");
}

TEST_F(FrontDoor, AHostMayMakeThePassesOverWaitsItself) {
  ASSERT_EQ(Ombrelin_Init(nullptr), 1);
  EXPECT_EQ(GlobalProcessPingList(0), 1);
  EXPECT_EQ(GlobalProcessPingList(1), 1);
  // A lent thread makes passes until the library stops.
  std::thread lent([] { EXPECT_EQ(GlobalPingingThreadFunction(), 1); });
  // Stopping the library is what ends the lent thread's loop, so the join has to come after it;
  // the other way round would wait forever.
  EXPECT_EQ(Ombrelin_Uninit(), 1);
  lent.join();
}

TEST_F(FrontDoor, AnUnknownEventLeavesTheOutputsAlone) {
  char* response = nullptr;
  // The odd starting value shows that the call leaves length untouched; a start of 0 could not
  // tell that from a call that writes 0.
  uint32_t length = 7;
  EXPECT_EQ(GetEventResponseData("0123456789ABCDEF0123456789ABCDEF", &response, &length, 0), 0);
  EXPECT_EQ(response, nullptr);
  EXPECT_EQ(length, 7u);
}

// A file is handed over apart from its header, from what the library holds, and both exports send the same bytes.
TEST_F(FrontDoor, AnswersInPartsAsInOne) {
  Configure("'File Root Enabled' = 1\n");
  std::string file(100'000, '\0');
  // As 7 is odd, each 256 bytes in a row take all 256 values, zero and line breaks included, so a
  // body handled as text would show up.
  for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>(i * 7);
  ASSERT_EQ(Send(RawRequest("PUT /MyFiles/f.bin", AsJo(), file)).Status(), 201);

  for (const std::string_view line : {"GET /MyFiles/f.bin", "HEAD /MyFiles/f.bin", "OPTIONS /MyFiles/"}) {
    const std::string request = RawRequest(line, AsJo());
    OmbrelinAnswer parts = {};
    EXPECT_EQ(ProcessHTTPMessageInParts(request.data(), request.size(), &parts, nullptr, nullptr), OMBRELIN_HANDLED);
    const std::string text(parts.Text, parts.TextLength);
    // Body may be null, as an answer can consist of its text alone; for HEAD the header must still
    // end with its blank line and no file bytes may follow.
    const std::string body = parts.Body ? std::string(parts.Body, parts.BodyLength) : std::string();
    EXPECT_EQ(Send(request).Text, text + body) << line;
    EXPECT_EQ(body, line.starts_with("GET") ? file : "") << line;
    EXPECT_THAT(text, EndsWith("\r\n\r\n")) << line;
    EXPECT_EQ(FreeHTTPAnswer(&parts), 1);
    // Freeing also clears the pointers in the caller's struct, so what it held can't be reached
    // through it afterwards.
    EXPECT_EQ(parts.Text, nullptr);
    EXPECT_EQ(parts.Shared, nullptr);
  }
  EXPECT_EQ(FreeHTTPAnswer(nullptr), 1);
}

/// What the library answers, once it has had the body in pieces of `piece` bytes; the body is left out of `header`.
Answer SendInPieces(std::string_view header, std::string_view body, size_t piece) {
  char* refusal = nullptr;
  uint32_t length = 0;
  OmbrelinRequest* request = BeginHTTPMessage(header.data(), header.size(), &refusal, &length, nullptr);
  // A null request means that the header alone was enough to refuse the message. The refusal text
  // is then the whole answer, and it is the caller's to free.
  if (!request) {
    Answer answer{OMBRELIN_FAILED, std::string(refusal, length)};
    FreeHTTPResponse(refusal);
    return answer;
  }
  // The last piece may be shorter: 300,000 bytes in pieces of 4096 make 73 full ones and one of
  // 992. A piece of 0 would never end the loop.
  for (size_t at = 0; at < body.size(); at += piece) {
    EXPECT_EQ(AddHTTPMessageBody(request, body.data() + at, std::min(piece, body.size() - at)), 1);
  }
  OmbrelinAnswer parts = {};
  const int32_t result = EndHTTPMessageInParts(request, &parts, nullptr);
  // Text and body are joined into a copy here because FreeHTTPAnswer releases both. The request is
  // not used again after the call that ended it.
  Answer answer{result, Concat(std::string_view(parts.Text, parts.TextLength),
                               parts.Body ? std::string_view(parts.Body, parts.BodyLength) : std::string_view())};
  FreeHTTPAnswer(&parts);
  return answer;
}

// A body handed over in pieces is answered as it would be whole: a file's is stored as it comes, any other kept for
// its handler. One that never comes whole changes nothing, and one that no login vouches for is not taken at all.
TEST_F(FrontDoor, TakesABodyInPiecesAsItComes) {
  Configure("'File Root Enabled' = 1\n");
  std::string file(300'000, '\0');
  for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>(i * 13);
  const auto put = [&](std::string_view login, std::string_view length) {
    return RawRequest("PUT /MyFiles/f.bin", Concat(login, length));
  };
  const std::string announced = Concat("Content-Length: ", std::to_string(file.size()), "\r\n");
  // Announced, and as a chunked body is handed over, without a length.
  for (const std::string_view length : {std::string_view(announced), std::string_view()}) {
    EXPECT_EQ(SendInPieces(put(AsJo(), length), file, 4096).Status(), 201) << length;
    EXPECT_THAT(Send(RawRequest("GET /MyFiles/f.bin", AsJo())).Text, EndsWith(file)) << length;
  }

  // Cut short: dropped, or ended before the length that it announced.
  const std::string replacement(file.size(), 'r');
  char* refusal = nullptr;
  uint32_t length = 0;
  const std::string header = put(AsJo(), announced);
  OmbrelinRequest* dropped = BeginHTTPMessage(header.data(), header.size(), &refusal, &length, nullptr);
  ASSERT_NE(dropped, nullptr);
  EXPECT_EQ(AddHTTPMessageBody(dropped, replacement.data(), 1000), 1);
  EXPECT_EQ(CancelHTTPMessage(dropped), 1);
  EXPECT_EQ(CancelHTTPMessage(nullptr), 1);
  // Only 1000 of the announced 300,000 bytes arrive, in ten pieces, so ending the message gives
  // 400 instead of storing a shortened file.
  EXPECT_EQ(SendInPieces(header, std::string_view(replacement).substr(0, 1000), 100).Status(), 400);
  EXPECT_THAT(Send(RawRequest("GET /MyFiles/f.bin", AsJo())).Text, EndsWith(file));
  const auto left = ListNames(sandbox_.Path("Postoffices/po/FILEROOT/jo"), "_*.work", EntryKind::Files);
  // A listing that fails becomes a list holding a question mark, so it fails the check instead of
  // passing for an empty folder.
  EXPECT_THAT(left.value_or(std::vector<std::string>{"?"}), testing::IsEmpty());

  const Answer refused = SendInPieces(put("", announced), file, 4096);
  EXPECT_EQ(refused.Status(), 401);
  char* checked = nullptr;
  const std::string anonymous = put("", announced);
  // The login can be checked from the header alone: 0 means refused, and the 401 text to send is
  // then left in checked for the caller to free.
  EXPECT_EQ(CheckHTTPLogin(anonymous.data(), anonymous.size(), &checked, &length, nullptr), 0);
  EXPECT_EQ((Answer{0, std::string(checked, length)}.Status()), 401);
  FreeHTTPResponse(checked);
  const std::string propfind = "<D:propfind xmlns:D=\"DAV:\"><D:prop><D:getetag/></D:prop></D:propfind>";
  const std::string listing =
      RawRequest("PROPFIND /MyFiles/", Concat(AsJo(), "Depth: 1\r\nContent-Type: text/xml\r\n"), propfind);
  const Answer whole = Send(listing);
  EXPECT_EQ(whole.Status(), 207);
  // A body that is not a file upload has to reach its handler whole: cut into pieces of 5 bytes,
  // the XML must give exactly the same listing.
  EXPECT_EQ(SendInPieces(RawRequest("PROPFIND /MyFiles/", Concat(AsJo(), "Depth: 1\r\nContent-Type: text/xml\r\n")),
                         propfind, 5)
                .Text,
            whole.Text);
}

}  // namespace
}  // namespace ombrelin
