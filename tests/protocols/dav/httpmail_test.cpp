// HTTPMail through its methods: listings, read flags, sending and the moves of messages, and what no URL reaches.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/files.h"
#include "foundation/printf.h"
#include "foundation/strings.h"
#include "foundation/xml_document.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "protocols/dav/httpmail/httpmail_methods.h"
#include "protocols/dav/httpmail/message_headers.h"
#include "store/index/index_rows.h"
#include "store/index/store_index.h"
#include "support/http_requests.h"
#include "support/item_sandbox.h"

namespace ombrelin {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::StartsWith;

// Ends in a slash so that a test can append a folder name directly. The jo@po part names the same
// mailbox and postoffice that Send puts into the command.
constexpr std::string_view kFolders = "/tqhttpmail/data/jo@po/folders/";
// The subject holds an ampersand and angle brackets, so a listing that put it into its XML
// unescaped would not parse. The size of this text is also the content length expected from
// PROPFIND and HEAD.
constexpr std::string_view kUnread = "Subject: Hello & <you>\r\nFrom: al@example.test\r\nX-Read: 0\r\n\r\nBody\r\n";

using Method = HandlerReply (*)(const RequestAttributes&, MESSAGECOMMANDPACK&);

// Calls the HTTPMail handlers directly, with no server between, on a sandbox rebuilt for each
// test. Mailbox jo is the caller's; al's mailbox stands beside it in the same postoffice and
// serves as the control that must stay unchanged. The tests check both the answer's text and the
// files left on disk.
class HttpMailTest : public testing::Test {
 protected:
  // Seeds one unread and one read message in jo's Inbox, a message that lies in jo's mailbox root
  // outside any folder, and one message of al's. The Sent Items folder is left out on purpose of
  // these directories, as the sending test finds a copy there later.
  HttpMailTest() {
    for (const auto folder : {"Inbox", "Drafts", "Deleted Items"}) CreateDirectories(Mailbox("jo", folder));
    CreateDirectories(sandbox_.Path("Queues/SF/Inbound/Messages"));
    sandbox_.Write(JoinPath(Mailbox("jo", "Inbox"), "A.MAI"), kUnread);
    sandbox_.Write(JoinPath(Mailbox("jo", "Inbox"), "B.MAI"), "Subject: Read\r\nX-Read: 1\r\n\r\n");
    sandbox_.Write(JoinPath(Mailbox("jo"), "root.MAI"), "Subject: at the root\r\n\r\n");
    sandbox_.Write(JoinPath(Mailbox("al", "Inbox"), "S.MAI"), "Subject: al's\r\n\r\n");
  }

  // Without a folder this is the mailbox root itself, the place where root.MAI lies.
  std::string Mailbox(std::string_view mailbox, std::string_view folder = {}) const {
    return JoinPath(sandbox_.Path("Postoffices/po/MAILROOT"), mailbox, folder);
  }

  // Extra headers must each end in CRLF, because the computed Content-Length line is appended
  // right after them. The caller's identity and access level are set by hand, so no log-on takes
  // part. Each call builds a new command and empty attributes; one request affects the next
  // through the store and not through these objects.
  static std::string Send(Method method, std::string_view line, std::string_view headers = {},
                          std::string_view body = {}) {
    const std::string length = Concat("Content-Length: ", std::to_string(body.size()), "\r\n");
    MESSAGECOMMANDPACK command = InitMessageCommandPack(RawRequest(line, Concat(headers, length), body));
    command.Postoffice = "po";
    command.Mailbox = "jo";
    command.ClientAddress = "192.0.2.7";
    command.Resource.AccessLevel = "F";
    return method({}, command).Text;
  }

  // Cuts at the first blank line, so later blank lines stay in the body. The answer must contain
  // one, since the result of the split is dereferenced unchecked.
  static std::string Body(std::string_view answer) { return std::string(SplitOnce(answer, "\r\n\r\n")->second); }

  // A listing that fails gives an empty vector, so a missing folder and an empty one look alike
  // here. Where that difference matters the tests ask FolderExists.
  std::vector<std::string> Names(std::string_view directory) const {
    return ListNames(directory, "*", EntryKind::Files).value_or({});
  }

  /// Every file of al's mailbox, with its content.
  std::string AlsMailbox() const {
    // Joins name and content as "S.MAI=Subject: al's\r\n\r\n;", so comparing two such strings
    // shows a file that was added, removed, renamed or rewritten.
    std::string listing;
    for (const auto& name : Names(Mailbox("al", "Inbox"))) {
      listing += name + "=" + sandbox_.Read(JoinPath(Mailbox("al", "Inbox"), name)) + ";";
    }
    return listing;
  }

  // The connector root set here is why sent mail is looked for under Queues/SF/Inbound in the
  // sandbox.
  ItemSandbox sandbox_{"Debug = 1\n[CONNECTORS]\n\"Connector Root Directory\" = \"Queues\"\n"};
};

// Asks for the subject alone, yet the tests also read hm:read and D:getcontentlength from the
// answer: a message listing carries these whether asked for or not.
constexpr std::string_view kListMessages =
    R"(<?xml version="1.0"?><D:propfind xmlns:D="DAV:" xmlns:hm="urn:schemas:httpmail:" )"
    R"(xmlns:m="urn:schemas:mailheader:"><D:prop><m:subject/></D:prop></D:propfind>)";

TEST_F(HttpMailTest, ListsFoldersAndMessagesInWellFormedXml) {
  const std::string folders = Send(HTTPMsgPROPFIND, Concat("PROPFIND ", kFolders), {},
                                   R"(<D:propfind xmlns:D="DAV:" xmlns:hm="urn:schemas:httpmail:"><D:prop>)"
                                   R"(<hm:unreadcount/></D:prop></D:propfind>)");
  ASSERT_THAT(folders, StartsWith("HTTP/1.1 207"));
  const auto listing = XmlDocument::Parse(Body(folders));
  // Stops the test here if the XML is not well formed, as the lines below dereference the
  // document.
  ASSERT_TRUE(listing);
  std::vector<std::string> counts;
  // Reduces each folder to name:unread/visible:special. The request named only hm:unreadcount, so
  // this also shows that the other three properties come unasked.
  for (const XmlNode& response : listing->SelectAll("//D:response")) {
    counts.push_back(Concat(*response.Select("D:propstat/D:prop").ChildText("D:displayname"), ":",
                            *response.Select("D:propstat/D:prop").ChildText("hm:unreadcount"), "/",
                            *response.Select("D:propstat/D:prop").ChildText("D:visiblecount"), ":",
                            *response.Select("D:propstat/D:prop").ChildText("hm:special")));
  }
  // Inbox is 1/2 because A.MAI is unread and B.MAI is read; root.MAI counts for no folder.
  // Calendar and Tasks are listed though the fixture never made them. The order is part of the
  // check, and the index 1 used below for Deleted Items depends on it.
  EXPECT_THAT(counts, ElementsAre("Calendar:0/0:", "Deleted Items:0/0:deleteditems", "Drafts:0/0:", "Inbox:1/2:inbox",
                                  "Tasks:0/0:"));
  // A folder's name is escaped in its URL, as a client follows it.
  EXPECT_EQ(listing->SelectAll("//D:response")[1].ChildText("D:href"),
            "http://mail.example.test/tqhttpmail/data/jo@po/folders/Deleted%20Items/");

  const std::string messages = Send(HTTPMsgPROPFIND, Concat("PROPFIND ", kFolders, "Inbox/"), {}, kListMessages);
  const auto list = XmlDocument::Parse(Body(messages));
  ASSERT_TRUE(list) << messages;
  const XmlNode first = list->Select("//D:response");
  EXPECT_EQ(first.ChildText("D:href"), "http://mail.example.test/tqhttpmail/data/jo@po/folders/Inbox/A.MAI");
  // The parser turns the escapes back, so equality with the raw subject shows that it was escaped
  // exactly once.
  EXPECT_EQ(first.Select("D:propstat/D:prop").ChildText("m:subject"), "Hello & <you>");
  EXPECT_EQ(first.Select("D:propstat/D:prop").ChildText("hm:read"), "0");
  EXPECT_EQ(first.Select("D:propstat/D:prop").ChildText("D:getcontentlength"), std::to_string(kUnread.size()));

  // Asks for the display name in place of the subject. The counts in a message listing run along
  // with the rows: after A.MAI, which is unread, they are 1/1, and after B.MAI, which is read,
  // 1/2.
  const std::string second = Send(HTTPMsgPROPFIND, Concat("PROPFIND ", kFolders, "Inbox/"), {},
                                  StringReplaceAll(kListMessages, "<m:subject/>", "<D:displayname/>"));
  const auto counted = XmlDocument::Parse(Body(second));
  ASSERT_TRUE(counted) << second;
  std::vector<std::string> running;
  for (const XmlNode& prop : counted->SelectAll("//D:prop")) {
    running.push_back(Concat(*prop.ChildText("hm:unreadcount"), "/", *prop.ChildText("D:visiblecount")));
  }
  EXPECT_THAT(running, ElementsAre("1/1", "1/2"));

  // This URL names no mailbox, so the jo@po in the returned folder addresses comes from the
  // command. The client asks for maxpoll in the httpmail namespace, but the answer is read from
  // the hotmail one. A known property such as h:sig appears as an element, while the unknown
  // hm:other is left out.
  const std::string special =
      Send(HTTPMsgPROPFIND, "PROPFIND /tqhttpmail/data/", {},
           R"(<D:propfind xmlns:D="DAV:" xmlns:h="http://schemas.microsoft.com/hotmail/" )"
           R"(xmlns:hm="urn:schemas:httpmail:"><D:prop><hm:inbox/><hm:sendmsg/><hm:maxpoll/><h:sig/><hm:other/>)"
           R"(</D:prop></D:propfind>)");
  EXPECT_THAT(special, HasSubstr("X-Timestamp: folders="));
  const auto urls = XmlDocument::Parse(Body(special));
  ASSERT_TRUE(urls) << special;
  const XmlNode prop = urls->Select("//D:prop");
  EXPECT_EQ(prop.ChildText("hm:inbox"), "http://mail.example.test/tqhttpmail/data/jo@po/folders/Inbox/");
  EXPECT_EQ(prop.ChildText("hm:sendmsg"), "http://mail.example.test/tqhttpmail/data/jo@po/folders/Outbox/");
  EXPECT_EQ(prop.ChildText("h:maxpoll"), "30");
  EXPECT_TRUE(prop.Child("h:sig"));
  EXPECT_FALSE(prop.Child("hm:other"));

  // No robots.txt was written to the Inbox, yet the GET answers with two bytes of content.
  EXPECT_THAT(Send(HTTPMsgGET, Concat("GET ", kFolders, "Inbox/robots.txt")), HasSubstr("Content-Length: 2\r\n"));
  // HEAD goes through the GET handler and has to give the length of the whole message.
  EXPECT_THAT(Send(HTTPMsgGET, Concat("HEAD ", kFolders, "Inbox/A.MAI")),
              HasSubstr(Concat("Content-Length: ", std::to_string(kUnread.size()), "\r\n")));

  const std::string general = Send(HTTPMsgPROPFIND, "PROPFIND /tqhttpmail/", {}, "<D:propfind xmlns:D=\"DAV:\"/>");
  EXPECT_THAT(Body(general), HasSubstr("<D:displayname>demo.txt</D:displayname>"));
  EXPECT_TRUE(XmlDocument::Parse(Body(general)));
  // Any other URL that this handler is offered names nothing.
  EXPECT_THAT(Send(HTTPMsgPROPFIND, "PROPFIND /anything/", {}, "<D:propfind xmlns:D=\"DAV:\"/>"),
              testing::StartsWith("HTTP/1.1 404 Not Found\r\n"));
}

// The mark is the one in the folder's index, which every protocol reads; the files stay as they were delivered.
TEST_F(HttpMailTest, MarksMessagesReadSinglyAndInBatches) {
  const std::string inbox = Mailbox("jo", "Inbox");
  // Reads the marks back through PROPFIND, so they are what a client would see, in the form
  // "A.MAI=0".
  const auto listed_read = [&] {
    std::vector<std::string> marks;
    const std::string answer = Send(HTTPMsgPROPFIND, Concat("PROPFIND ", kFolders, "Inbox/"), {}, kListMessages);
    const auto listing = XmlDocument::Parse(Body(answer));
    for (const XmlNode& response : listing->SelectAll("//D:response")) {
      marks.push_back(Concat(GetFileNameFromPath(*response.ChildText("D:href")), "=",
                             *response.Select("D:propstat/D:prop").ChildText("hm:read")));
    }
    return marks;
  };
  // Takes a new snapshot at every call, so it sees what the request just before it changed in the
  // index.
  const auto row_flags = [&](std::string_view id) {
    STOREINDEXTYPE index;
    EXPECT_TRUE(StoreIndex_GetSnapshot(index, "po", "jo", "Inbox"));
    return StoreIndex_GetItemByMessageID(index, id)->GetPropertyAsString("FLAGSTATUS");
  };
  // With no mark set by a client yet, the values follow the X-Read lines of the files.
  EXPECT_THAT(listed_read(), ElementsAre("A.MAI=0", "B.MAI=1"));

  EXPECT_THAT(Send(HTTPMsgPROPPATCH, Concat("PROPPATCH ", kFolders, "Inbox/A.MAI"), {}, "<hm:read>1</hm:read>"),
              StartsWith("HTTP/1.1 207"));
  // The file still says X-Read: 0 while its index row has the seen flag; the next listing shows 1,
  // so the row decides.
  EXPECT_EQ(sandbox_.Read(JoinPath(inbox, "A.MAI")), kUnread);
  EXPECT_THAT(row_flags("A.MAI"), HasSubstr("\\SEEN"));
  EXPECT_THAT(listed_read(), ElementsAre("A.MAI=1", "B.MAI=1"));

  // The hrefs come in three forms: a full URL, a bare name, and a path that climbs towards al's
  // Inbox. The batch still answers 201 for the first two, and the check of al's mailbox at the end
  // shows that the third changed nothing there.
  const std::string batch = Concat("<hm:read>0</hm:read><D:href>http://h", kFolders,
                                   "Inbox/A.MAI</D:href><D:href>B.MAI</D:href><D:href>../../al/Inbox/S.MAI</D:href>");
  EXPECT_THAT(Send(HTTPMsgBPROPPATCH, Concat("BPROPPATCH ", kFolders, "Inbox/"), {}, batch),
              StartsWith("HTTP/1.1 201 Updated"));
  EXPECT_THAT(listed_read(), ElementsAre("A.MAI=0", "B.MAI=0"));
  EXPECT_THAT(row_flags("B.MAI"), Not(HasSubstr("SEEN")));
  // A message file written again later, which keeps its old line, is no new mark.
  sandbox_.Write(JoinPath(inbox, "B.MAI"), "Subject: Read, and longer\r\nX-Read: 1\r\n\r\n");
  EXPECT_THAT(listed_read(), ElementsAre("A.MAI=0", "B.MAI=0"));
  // Marking a message that does not exist is an error and not a silent success.
  EXPECT_THAT(Send(HTTPMsgPROPPATCH, Concat("PROPPATCH ", kFolders, "Inbox/gone.MAI"), {}, "<hm:read>1</hm:read>"),
              StartsWith("HTTP/1.1 404"));
  EXPECT_EQ(AlsMailbox(), "S.MAI=Subject: al's\r\n\r\n;");
}

TEST_F(HttpMailTest, SendsThroughTheSpoolWithTheCallersOwnSender) {
  // The BCC header is folded over two lines and a body line starts with the same word. Removing it
  // must therefore take the continuation line too, and must stop at the blank line that ends the
  // headers.
  const std::string message =
      "From: jo@example.test\r\nBCC: hidden@example.test,\r\n\tsecond@example.test\r\nSubject: Hi\r\n\r\n"
      "BCC: this line of the body stays\r\n";
  // The body of the POST is an envelope of SMTP commands, a blank line, and then the message. Its
  // MAIL FROM names boss, who is not the caller.
  const std::string envelope =
      Concat("MAIL FROM:<boss@example.test>\r\nRCPT TO:<a@example.test>\r\nRCPT TO:<b@example.test>\r\n\r\n", message);
  EXPECT_THAT(Send(HTTPMsgPOST, Concat("POST ", kFolders, "Outbox/"), "SAVEINSENT: t\r\n", envelope),
              StartsWith("HTTP/1.1 207"));
  const auto spooled = Names(sandbox_.Path("Queues/SF/Inbound"));
  // Guards the spooled[0] below. The command file in Inbound and the message file in
  // Inbound/Messages share this name; Names lists files only, so the Messages directory is not
  // counted.
  ASSERT_EQ(spooled.size(), 1u);
  const std::string command = sandbox_.Read(sandbox_.Path("Queues/SF/Inbound/" + spooled[0]));
  EXPECT_THAT(command, StartsWith("Recipients=[SMTP:a@example.test];[SMTP:b@example.test]\r\n"));
  // The sender is jo's address, not the one that MAIL FROM claimed, while the recipients are taken
  // from the RCPT TO lines in their order.
  EXPECT_THAT(command, HasSubstr("Sender=[SMTP:jo@example.test]\r\n"));
  EXPECT_THAT(command, HasSubstr("Status=Undelivered"));
  const std::string file = sandbox_.Read(sandbox_.Path("Queues/SF/Inbound/Messages/" + spooled[0]));
  EXPECT_THAT(file, StartsWith("Received: from 192.0.2.7 ([192.0.2.7]) with Tessaroute HTTPMail Agent; "));
  EXPECT_THAT(file, Not(HasSubstr("hidden@")));
  EXPECT_THAT(file, Not(HasSubstr("second@")));
  EXPECT_THAT(file, HasSubstr("\r\n\r\nBCC: this line of the body stays\r\n"));
  // The SAVEINSENT header asked for this copy. It equals the spooled file byte for byte, so it has
  // the Received line and lacks the BCC as well.
  EXPECT_EQ(sandbox_.Read(JoinPath(Mailbox("jo", "Sent Items"), spooled[0])), file);

  // Neither envelope has a recipient; the first also lacks the blank line that would end it. Both
  // are refused before anything is spooled, which the unchanged count of one file shows.
  EXPECT_THAT(Send(HTTPMsgPOST, Concat("POST ", kFolders, "Outbox/"), {}, "MAIL FROM:<jo@example.test>\r\n"),
              StartsWith("HTTP/1.1 400"));
  EXPECT_THAT(Send(HTTPMsgPOST, Concat("POST ", kFolders, "Outbox/"), {}, "MAIL FROM:<jo@example.test>\r\n\r\nx"),
              StartsWith("HTTP/1.1 400"));
  EXPECT_EQ(Names(sandbox_.Path("Queues/SF/Inbound")).size(), 1u);
}

// The steps build on each other's files, so their order matters: each expectation counts on what
// the requests before it left in the folders.
TEST_F(HttpMailTest, SavesMovesCopiesAndDeletes) {
  const std::string saved = Send(HTTPMsgPOST, Concat("POST ", kFolders, "Drafts/"), {}, "Subject: draft\r\n\r\n");
  EXPECT_THAT(saved, StartsWith("HTTP/1.1 201"));
  EXPECT_THAT(saved, HasSubstr("Location: http://mail.example.test/tqhttpmail/data/jo@po/Folders/Drafts/\r\n"));
  ASSERT_EQ(Names(Mailbox("jo", "Drafts")).size(), 1u);

  const std::string destination = Concat("Destination: http://h", kFolders, "Drafts/\r\n");
  // The copy puts an A.MAI into Drafts, so the move of the same name that follows finds it taken,
  // answers 423 and leaves the original in the Inbox. B.MAI meets no such name and moves.
  EXPECT_THAT(Send(HTTPMsgCOPY, Concat("COPY ", kFolders, "Inbox/A.MAI"), destination), StartsWith("HTTP/1.1 201"));
  EXPECT_THAT(Send(HTTPMsgMOVE, Concat("MOVE ", kFolders, "Inbox/A.MAI"), destination), StartsWith("HTTP/1.1 423 "));
  EXPECT_THAT(Send(HTTPMsgMOVE, Concat("MOVE ", kFolders, "Inbox/B.MAI"), destination), StartsWith("HTTP/1.1 201"));
  EXPECT_THAT(Names(Mailbox("jo", "Inbox")), ElementsAre("A.MAI"));

  const std::string bin = Concat("Destination: http://h", kFolders, "Deleted%20Items/\r\n");
  // One missing message turns the whole answer into a 404 with an empty body, but the batch is not
  // undone: A.MAI has moved to Deleted Items all the same.
  const std::string missing = Send(HTTPMsgBMOVE_EX, Concat("BMOVE ", kFolders, "Drafts/"), bin,
                                   "<D:href>A.MAI</D:href><D:href>NONE.MAI</D:href>");
  EXPECT_THAT(missing, StartsWith("HTTP/1.1 404"));
  EXPECT_THAT(missing, HasSubstr("Location: http://mail.example.test/tqhttpmail/data/jo@po/Folders/Deleted%20Items/"));
  EXPECT_THAT(Body(missing), IsEmpty());
  EXPECT_THAT(Names(Mailbox("jo", "Deleted Items")), ElementsAre("A.MAI"));
  EXPECT_THAT(Send(HTTPMsgBCOPY, Concat("BCOPY ", kFolders, "Drafts/"), bin, "<D:href>B.MAI</D:href>"),
              StartsWith("HTTP/1.1 201"));

  // Unlike the batch move, the batch delete reports a status for each href, so one answer holds
  // both a 200 and a 404.
  const std::string deleted = Send(HTTPMsgBDELETE, Concat("BDELETE ", kFolders, "Deleted%20Items/"), {},
                                   "<D:href>A.MAI</D:href><D:href>NONE.MAI</D:href>");
  EXPECT_THAT(Body(deleted), HasSubstr("<D:href>A.MAI</D:href><D:status>HTTP/1.1 200 OK</D:status>"));
  EXPECT_THAT(Body(deleted), HasSubstr("<D:href>NONE.MAI</D:href><D:status>HTTP/1.1 404 Not Found</D:status>"));
  EXPECT_THAT(Names(Mailbox("jo", "Deleted Items")), ElementsAre("B.MAI"));

  // Drafts still holds the saved draft and B.MAI at this point; deleting the folder's URL removes
  // it together with them.
  EXPECT_THAT(Send(HTTPMsgDELETE, Concat("DELETE ", kFolders, "Drafts/")), StartsWith("HTTP/1.1 207"));
  EXPECT_FALSE(FolderExists(Mailbox("jo", "Drafts")));
  EXPECT_THAT(Send(HTTPMsgMKCOL, Concat("MKCOL ", kFolders, "Drafts/")), StartsWith("HTTP/1.1 201"));
  EXPECT_TRUE(FolderExists(Mailbox("jo", "Drafts")));
}

TEST_F(HttpMailTest, NoURLDestinationOrHrefReachesAnotherMailboxOrTheMailboxRoot) {
  const std::string before = AlsMailbox();
  // Percent-decoded, the first two are ../al/Inbox and the same path with backslashes, the third
  // ends in a NUL character, and the fourth is the parent directory. The last is a plain name that
  // starts with an underscore.
  const std::vector<std::string> hostile = {"%2e%2e%2fal%2fInbox", "..%5cal%5cInbox", "x%00", "%2e%2e", "_tmp"};
  for (const std::string& folder : hostile) {
    const std::string url = Concat(kFolders, folder, "/S.MAI");
    const std::string out = Concat("Destination: http://h", kFolders, folder, "/\r\n");
    const std::string inbox = Concat("Destination: http://h", kFolders, "Inbox/\r\n");
    // Each folder name is tried as the source of a request, as the destination of a move and as
    // the folder of a batch. Where it is the source, the destination is the valid Inbox, so only
    // the name under test can cause the refusal.
    for (const auto& [method, line, headers] : std::vector<std::tuple<Method, std::string, std::string>>{
             {HTTPMsgGET, "GET " + url, {}},
             {HTTPMsgDELETE, "DELETE " + url, {}},
             {HTTPMsgDELETE, Concat("DELETE ", kFolders, folder, "/"), {}},
             {HTTPMsgMOVE, "MOVE " + url, inbox},
             {HTTPMsgCOPY, "COPY " + url, inbox},
             {HTTPMsgMOVE, Concat("MOVE ", kFolders, "Inbox/A.MAI"), out},
             {HTTPMsgBMOVE_EX, Concat("BMOVE ", kFolders, folder, "/"), inbox},
             {HTTPMsgBDELETE, Concat("BDELETE ", kFolders, folder, "/"), {}},
             {HTTPMsgPROPPATCH, "PROPPATCH " + url, {}}}) {
      // One body serves all the methods: hm:read is the part for PROPPATCH, and D:href the part
      // for the batches.
      const std::string answer = Send(method, line, headers, "<hm:read>1</hm:read><D:href>S.MAI</D:href>");
      EXPECT_THAT(answer, Not(HasSubstr("al's"))) << line;
      EXPECT_THAT(answer, Not(StartsWith("HTTP/1.1 201"))) << line << headers;
    }
  }
  // These addresses name no folder. Joined to a path, an empty folder name gives the mailbox root,
  // so root.MAI would be within reach of the delete.
  for (const std::string_view uri : {"/", "/stray/url", "/tqhttpmail/data/jo@po/folders/"}) {
    EXPECT_THAT(Send(HTTPMsgDELETE, Concat("DELETE ", uri)), StartsWith("HTTP/1.1 403")) << uri;
    EXPECT_THAT(Send(HTTPMsgBDELETE, Concat("BDELETE ", uri), {}, "<D:href>root.MAI</D:href>"),
                StartsWith("HTTP/1.1 403"));
  }
  // DELETE and PROPPATCH answer 207 on success, which the loop does not test for, so the
  // comparison of the files on disk settles those cases.
  EXPECT_EQ(AlsMailbox(), before);
  EXPECT_TRUE(FileExists(JoinPath(Mailbox("jo"), "root.MAI")));
  EXPECT_THAT(Names(Mailbox("jo", "Inbox")), ElementsAre("A.MAI", "B.MAI"));
}

TEST(HttpMailDates, AreShownInTheServersTime) {
  // 00:17:36 at +0100 on 9 February is 23:17:36 UTC on the 8th. The expected value is converted to
  // local time by the platform, so the test holds in whichever zone it runs.
  const SystemTime local = ToSystemTime(
      ToLocalTime(*ToFileTime({.Year = 1999, .Month = 2, .Day = 8, .Hour = 23, .Minute = 17, .Second = 36})));
  EXPECT_EQ(HTTPFormatDate("Tue, 09 Feb 1999 00:17:36 +0100"),
            Printf("%04d-%02d-%02dT%02d:%02d:%02d", local.Year, local.Month, local.Day, local.Hour, local.Minute,
                   local.Second));
  // A date without an offset is taken as it stands, with the day padded to two digits; one without
  // a time gives no value.
  EXPECT_EQ(HTTPFormatDate("Tue, 9 Feb 1999 00:17:36"), "1999-02-09T00:17:36");
  EXPECT_EQ(HTTPFormatDate("09 Feb 1999"), std::nullopt);
}

}  // namespace
}  // namespace ombrelin
