/*
 * Runs the admin service client and its LZW codec against a small TCP server on the loopback
 * interface, started inside the test process. The sandbox settings carry the server's port and
 * credentials to the client; ListRoot then drives the find calls, which arrive at the server as
 * tagged text requests. A server thread answers one connection at a time and counts logins, which
 * shows whether a connection was reused. Other tests hand replies straight to the parameter reader
 * or check the codes that the compressor emits.
 */
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "foundation/base64.h"
#include "foundation/printf.h"
#include "foundation/strings.h"
#include "platform/file_system.h"
#include "platform/socket.h"
#include "store/folders/admin_service/client.h"
#include "store/folders/admin_service/lzw.h"
#include "store/folders/admin_service/messages.h"
#include "store/folders/folder_enumeration.h"
#include "support/sandbox.h"

namespace ombrelin {
namespace {

using namespace std::string_literals;

// SIZE carries the length before compression, not that of the Base64 text between the tags.
std::string ReplyValue(int ordinal, std::string_view data) {
  return Printf("<PARAMETER%d SIZE=%d>%s</PARAMETER%d>", ordinal, data.size(), ToBase64(LZWCompress(data)), ordinal);
}

// Lists the folders "A" and "B" for whoever gives the right credentials, keeping its place in the record's last bytes.
class FakeAdminService {
 public:
  FakeAdminService() {
    // The port stays zero, so the system picks a free one; getsockname reads it back for Settings.
    sockaddr_in address{.sin_family = AF_INET, .sin_addr = {htonl(INADDR_LOOPBACK)}};
    socklen_t size = sizeof address;
    EXPECT_EQ(bind(listener_.Number(), reinterpret_cast<sockaddr*>(&address), size), 0);
    getsockname(listener_.Number(), reinterpret_cast<sockaddr*>(&address), &size);
    listen(listener_.Number(), 4);
    port_ = ntohs(address.sin_port);
    // Started last, once the socket listens and the port is known. A failed accept yields a false
    // Descriptor, which ends the loop.
    thread_ = std::jthread([this] {
      while (const Descriptor connection{accept(listener_.Number(), nullptr, nullptr)}) Serve(connection);
    });
  }

  // The listener goes first, so that the thread cannot accept another client once its connection
  // is cut. The members are then destroyed in reverse order: thread_ joins before the listener is
  // closed.
  ~FakeAdminService() {
    shutdown(listener_.Number(), SHUT_RDWR);
    DropConnection();
  }

  std::string Settings(std::string_view credentials) const {
    return Printf(
        "[CurrentUser.Administration]\nForceDefaultHost = 1\n[CurrentUser.Administration.Hosts.Default]\n"
        "Address = '127.0.0.1'\nPort = %d\nCredentials = '%s'\n'Authentication Protocol' = 'Plain'",
        port_, credentials);
  }

  void DropConnection() { shutdown(connection_, SHUT_RDWR); }
  int Logins() const { return logins_; }

 private:
  void Serve(const Descriptor& connection) {
    connection_ = connection.Number();
    // A closed connection and a failed receive both end up as an empty request, which ends the
    // loop.
    for (std::string request; !(request = ReceiveFromSocket(connection, 32768).value_or("")).empty();) {
      const std::string reply = Answer(request);
      // The reply is cut after ten bytes, in the middle of a tag, so the client must go on reading
      // until a reply is whole.
      SendToSocket(connection, reply.substr(0, 10));
      Sleep(Milliseconds(2));
      SendToSocket(connection, reply.substr(10));
    }
    connection_ = -1;
  }

  std::string Answer(const std::string& request) {
    // The credentials "a<b" have to arrive escaped; a login with any other text is neither counted
    // nor accepted.
    const bool logs_in = request ==
                         "<DATA><METHOD>AUTH</METHOD><PROTOCOL>Plain</PROTOCOL><CREDENTIALS>a&lt;b</CREDENTIALS>"
                         "<REALM></REALM><Library>TQAIAU.DLL</Library></DATA>";
    logins_ += logs_in;
    if (logs_in || request == "<DATA><METHOD>LOAD</METHOD><LIBRARY>TQAISP.DLL</LIBRARY></DATA>") {
      return "<DATA><STATUS>SUCCESS</STATUS></DATA>";
    }
    std::string record = AdminServiceGetParameter(request, 1, 2576).value_or("");
    // The size is checked first because compare throws when its offset lies past the end. The
    // literal includes the zero, so a longer name that begins with "po" does not match.
    if (record.size() != 2576 || record.compare(512, 3, "po\0"s) != 0) return "<DATA><STATUS>FAILURE</STATUS></DATA>";
    // The first find gives place 0 and "A", the next gives 1 and "B", and the third gives 2, for
    // which the result is 0 and the listing ends. The client sends the record back each time, so
    // the server keeps no place of its own.
    const int place = Contains(request, "<FUNCTION>StoreFolderFindNext<") ? record[2560] + 1 : 0;
    record[2560] = static_cast<char>(place);
    record[2048] = static_cast<char>('A' + place);
    return Concat("<DATA>", ReplyValue(0, place < 2 ? "\1\0\0\0"s : "\0\0\0\0"s), ReplyValue(1, record), "</DATA>");
  }

  const Descriptor listener_{socket(AF_INET, SOCK_STREAM, 0)};
  int port_ = 0;
  std::atomic<int> connection_ = -1;
  std::atomic<int> logins_ = 0;
  std::jthread thread_;
};

std::string ListRoot() {
  STOREFOLDERTYPE record{.Mailbox = "jo", .Postoffice = "po", .RelativeFolderPath = "/"};
  std::string names;
  for (bool found = TLS_StoreFolderFindFirst(record); found; found = TLS_StoreFolderFindNext(record)) {
    names += record.FolderName;
  }
  return names;
}

// The second listing must reuse the first login. After the cut, the third must still succeed, at
// the price of one more login.
TEST(AdminService, ListsFoldersOverOneConnectionAndReplacesADeadOne) {
  FakeAdminService service;
  const Sandbox sandbox(service.Settings("a<b"));
  EXPECT_EQ(ListRoot(), "AB");
  EXPECT_EQ(ListRoot(), "AB");
  EXPECT_EQ(service.Logins(), 1);
  service.DropConnection();
  EXPECT_EQ(ListRoot(), "AB");
  EXPECT_EQ(service.Logins(), 2);
}

TEST(AdminService, ARefusedLoginIsNoConnectionAndTheDiskIsNoFallback) {
  FakeAdminService service;
  Sandbox sandbox;
  CreateDirectories(sandbox.Path("Postoffices/po/MAILROOT/jo/Local"));
  EXPECT_EQ(ListRoot(), "Local");

  sandbox.Configure(service.Settings("wrong"));
  EXPECT_EQ(AdminServiceClient().AdminServiceConnect("TQAISP.DLL"), AdminConnection::Unavailable);
  // The directory that gave "Local" is still there, so an empty listing shows that the disk was
  // not consulted.
  EXPECT_EQ(ListRoot(), "");
}

TEST(AdminService, ValuesThatAreEmptyDamagedOrTooLongAreNotFound) {
  const Sandbox sandbox;
  // The limit of 4 is inclusive: four bytes are returned, while the five in the list below are too
  // long.
  EXPECT_EQ(AdminServiceGetParameter(ReplyValue(0, "1234"), 0, 4), "1234");
  for (const std::string& reply :
       {ReplyValue(0, ""), ReplyValue(0, "12345"), ReplyValue(1, "1"), "<PARAMETER0 SIZE=1>!!</PARAMETER0>"s,
        "<PARAMETER0 SIZE=1>//8=</PARAMETER0>"s, "<PARAMETER0 SIZE=1>AAE=</PARAMETER0>"s}) {
    EXPECT_EQ(AdminServiceGetParameter(reply, 0, 4), std::nullopt) << reply;
  }
}

TEST(Lzw, CodesAreSixteenBitsAndPhrasesStopGrowing) {
  // The codes are A, B, 256 and 258, low byte first. By then 256 stands for "AB", 257 for "BA" and
  // 258 for "ABA", the phrase that is completed just before it is used.
  EXPECT_EQ(LZWCompress("ABABABA"), "A\0B\0\0\1\2\1"s);
  // Phrases of 1 to 62 bytes cover 1953 bytes; each further code covers 62.
  EXPECT_EQ(LZWCompress(std::string(1953 + 10 * 62, 'x')).size(), 2U * (62 + 10));
}

TEST(Lzw, RoundTripsPastAFullDictionary) {
  std::mt19937 random(1);
  for (const unsigned alphabet : {1U, 2U, 5U, 256U}) {
    std::string data(70000, '\0');
    for (char& c : data) c = static_cast<char>(random() % alphabet);
    const std::string codes = LZWCompress(data);
    EXPECT_EQ(LZWExpand(codes, data.size()), data);
    for (size_t at = 0; at < codes.size(); at += 2) {
      // Code 1022 is the highest allowed, however much data follows once the dictionary is full.
      ASSERT_LE(static_cast<uint8_t>(codes[at]) + 256 * static_cast<uint8_t>(codes[at + 1]), 1022);
    }
  }
}

}  // namespace
}  // namespace ombrelin
