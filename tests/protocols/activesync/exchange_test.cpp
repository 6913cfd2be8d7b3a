// Requests and responses, where a client cannot see or steer them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/base64.h"
#include "foundation/strings.h"
#include "protocols/activesync/activesync_handler.h"
#include "protocols/activesync/device/device_cache.h"
#include "protocols/activesync/protocol_versions.h"
#include "protocols/activesync/push/event_response.h"
#include "support/http_requests.h"
#include "support/sandbox.h"

namespace ombrelin {
namespace {

using namespace std::string_literals;
using testing::EndsWith;
using testing::HasSubstr;
using testing::StartsWith;

// The command and device id come from the URL, while post office and mailbox are set by hand.
// Together they place the state under Config/ActiveSync/po/jo/Phone, which the last test reads.
MESSAGECOMMANDPACK Post(std::string_view headers = {}, std::string_view body = {}) {
  MESSAGECOMMANDPACK command = InitMessageCommandPack(
      RawRequest("POST /Microsoft-Server-ActiveSync?Cmd=Settings&DeviceId=Phone", headers, body));
  command.Postoffice = "po";
  command.Mailbox = "jo";
  return command;
}

HandlerReply Process(MESSAGECOMMANDPACK command) {
  RequestAttributes attributes;
  attributes.IsActiveSync = true;
  return AS_ProcessMessage(attributes, command);
}

class Exchange : public testing::Test {
 protected:
  // Runs before sandbox_ is destroyed, so the shutdown still finds the sandbox's files and
  // settings.
  ~Exchange() override { UnInitialize_ActiveSync(); }

  // With a limit of 1, a single open DeviceConnection is enough to have the next request refused.
  Sandbox sandbox_{"ActiveSync = 1\n\"ActiveSync Device Connection Limit\" = 1"};
};

TEST(RequestLine, ReadsThePlainForm) {
  // Cmd appears twice: Command takes the last value, while Arguments keeps the first. The
  // lower-case deviceid is still recognized, and "flag" without a value does not stop the parsing.
  const AS_RequestLine line = CrackRequest("/x?Cmd=Sync&deviceid=a%2Fb&Cmd=Ping&flag&SaveInSent=t&ItemId=1%3D2");
  EXPECT_EQ(line.Command, "Ping");
  EXPECT_EQ(line.Arguments.at("Cmd"), "Sync");
  EXPECT_EQ(line.DeviceId, "a/b");
  EXPECT_EQ(line.Arguments.at("ItemId"), "1=2");
  EXPECT_TRUE(line.SaveInSent);
}

TEST(RequestLine, ReadsThePackedFormAsFarAsItGoes) {
  // The s suffix keeps the zero bytes in the string; as a plain literal it would end at the first
  // one.
  const std::string packed =
      "\x79\x03\x07\x04"
      "\x02\xAB\x01"
      "\x04\x01\x00\x00\x80"
      "\x02SP"
      "\x03\x02m1"
      "\x07\x01\x03"s;
  const AS_RequestLine line = CrackRequest("/x?" + ToBase64(packed));
  // This is an exact comparison of doubles, so the parsed version must be the very value that the
  // literal 12.1 has, not merely close to it.
  EXPECT_EQ(line.ClientVersion, 12.1);
  EXPECT_EQ(line.Command, "SmartReply");
  EXPECT_EQ(line.Locale, 1031);
  EXPECT_EQ(line.DeviceId, "AB01");
  // The value is above the largest signed 32-bit number, so the key has to be read as unsigned.
  EXPECT_EQ(line.PolicyKey, "2147483649");
  EXPECT_EQ(line.DeviceType, "SP");
  EXPECT_EQ(line.Arguments.at("ItemId"), "m1");
  EXPECT_TRUE(line.SaveInSent && line.AcceptMultipart);

  // Cuts the request at every length short of the whole. A command is reported from five bytes on,
  // and the flags at the very end are always missing, so SaveInSent must stay false and not be
  // read from beyond the end.
  for (std::size_t length = 0; length < packed.size(); ++length) {
    const AS_RequestLine cut = CrackRequest("/x?" + ToBase64(packed.substr(0, length)));
    EXPECT_EQ(cut.Command.empty(), length < 5);
    EXPECT_FALSE(cut.SaveInSent);
  }
}

TEST_F(Exchange, VersionGates) {
  // Tags of the same page can need different versions. Each expected string ends in a space
  // because the loop below adds one after every version it admits.
  const struct {
    AS_CodePage Page;
    int Tag;
    std::string_view Versions;
  } cases[] = {
      {AS_CodePage::Email, 27, "12.1 14.0 14.1 "}, {AS_CodePage::Email2, 0, "14.0 14.1 "},
      {AS_CodePage::Email2, 19, "14.1 "},          {AS_CodePage::Calendar, 54, "14.0 14.1 "},
      {AS_CodePage::Calendar, 55, "14.1 "},        {AS_CodePage::Gal, 16, "14.1 "},
  };
  for (const auto& [page, tag, versions] : cases) {
    std::string admitted;
    for (const std::string_view version : {"12.1", "14.0", "14.1"}) {
      const AS_HTTPRequest request(Post(Concat("MS-ASProtocolVersion: ", version, "\r\n")));
      if (NamespaceIsSupported(request, page, tag)) admitted += Concat(version, " ");
    }
    EXPECT_EQ(admitted, versions) << NamespaceName(page) << tag;
  }
}

TEST_F(Exchange, MimeWithAnyBytesLeavesTheRestOfTheRequestReadable) {
  // Holds a byte that is not valid UTF-8, a zero byte and the CDATA terminator, so the content
  // comes back intact only if it is treated as raw bytes and not as text.
  const std::string mime = "Subject: \xFF\r\n\r\n]]\0>]]>"s;
  std::string body = "\x03\x01\x6A\x00\x00\x15\x45\x50"s;
  AppendWbxmlOpaque(body, mime);
  body += "\x01\x08\x01";

  AS_HTTPRequest request(Post("Content-Type: application/vnd.ms-sync.wbxml\r\n"));
  ASSERT_TRUE(request.ApplyCodePage(body));
  EXPECT_EQ(request.ElementBytes("MIME"), mime);
  // This element follows the MIME content in the body, so finding it shows that decoding resumed
  // at the right place.
  EXPECT_TRUE(request.Root("SendMail").Child("SaveInSentItems"));
}

TEST_F(Exchange, PartsFollowTheirOffsetsAndLengths) {
  AS_HTTPResponse response(Post());
  response.Headers.ContentType = kMultipartContentType;
  response.SetBody(response.StartBody("Sync"));
  // The main body is part 0, so added parts are numbered from 1.
  EXPECT_EQ(response.AddMultipartBody("ab"), 1);
  EXPECT_EQ(response.AddMultipartBody("\0cd"s), 2);

  const HandlerReply reply = response.ProcessPostResponse();
  EXPECT_EQ(reply.Result, HandlerResult::HandledBinary);
  EXPECT_THAT(reply.Text, HasSubstr("Content-Length: 38\r\n"));
  // The header takes 4 + 3 x 8 = 28 bytes, so the first part starts at 28 (0x1C). With lengths of
  // 5, 2 and 3 the next start at 33 and 35, and the total is 38. The literal is split before "ab"
  // because those letters would otherwise be read as part of the hex escape.
  EXPECT_THAT(reply.Text, EndsWith("\r\n\r\n\x03\0\0\0"
                                   "\x1C\0\0\0\x05\0\0\0"
                                   "\x21\0\0\0\x02\0\0\0"
                                   "\x23\0\0\0\x03\0\0\0"
                                   "\x03\x01\x6A\0\x05"
                                   "ab\0cd"s));
}

TEST_F(Exchange, ARequestBeyondTheDevicesLimitIsTurnedAway) {
  // Is there only to reach the device; the connection opened below is what uses up the limit.
  const AS_HTTPRequest running(Post());
  {
    const DeviceConnection connection(running.Device());
    EXPECT_THAT(Process(Post()).Text, StartsWith("HTTP/1.1 503"));
  }
  // The connection ended with the block, so its place is free again.
  EXPECT_THAT(Process(Post()).Text, StartsWith("HTTP/1.1 200"));
}

TEST_F(Exchange, AnOutOfOfficeReplyThatWasNotStoredIsNoSuccess) {
  // No auto-responder provider is loaded.
  const HandlerReply reply = Process(Post({}, "<Settings><Oof><Set><OofState>1</OofState></Set></Oof></Settings>"));
  // The reply is binary XML after the HTTP headers, so it is split at the first blank line and
  // decoded before the status can be selected.
  const auto xml = WBXML_To_XML(SplitOnce(reply.Text, "\r\n\r\n")->second);
  EXPECT_EQ(XmlDocument::Parse(xml.value())->Select("Settings/Oof/Status").Text(), "4");
}

TEST_F(Exchange, TheHostFetchesAHeldBackAnswerInsideItsCallback) {
  // Has to be static: the handler below captures nothing, so it could not reach an ordinary local
  // variable.
  static std::string fetched;
  auto& manager = AS_EventResponseManager::EventResponseManager();
  MESSAGECOMMANDPACK command = Post();
  command.Handler = [](const char* id) {
    fetched = AS_EventResponseManager::EventResponseManager().GetEventResponse(id)->Message();
    return 0;
  };
  // The shared pointer is a temporary that ends with this statement, so whatever HoldBack
  // registers must keep the response alive by itself.
  const std::string id = HoldBack(*std::make_shared<AS_HTTPResponse>(command))->getId();

  const auto event = manager.GetEventResponse(id);
  event->getResponse().SetStatusBody("Sync", 1);
  // The handler runs inside this call and looks the event up again, so the event must still be
  // registered and the manager must not be holding a lock that such a lookup would wait for.
  EXPECT_FALSE(event->IssueResponse());
  EXPECT_THAT(fetched, StartsWith("HTTP/1.1 200 OK"));
  EXPECT_THAT(fetched, EndsWith("\x45\x4E\x03"
                                "1\0\x01\x01"s));

  event->getRequest().Device().setLastReturnedFolderSyncKey("77");
  // Unregistering also saves the device's state. The event pointer is still held here, so the
  // write checked below does not depend on the event being destroyed.
  manager.UnregisterEventResponse(id);
  EXPECT_FALSE(manager.GetEventResponse(id));
  EXPECT_THAT(sandbox_.Read("Config/ActiveSync/po/jo/Phone/State.xml"), HasSubstr(">77<"));
}

}  // namespace
}  // namespace ombrelin
