// The file area through its methods: what is stored, what comes back, and what a client cannot reach.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "formats/mime/header_files.h"
#include "foundation/base64.h"
#include "foundation/files.h"
#include "foundation/item_ids.h"
#include "foundation/strings.h"
#include "http/arriving_body.h"
#include "platform/file_system.h"
#include "protocols/dav/files/content_types.h"
#include "protocols/dav/files/file_area_methods.h"
#include "protocols/dav/files/file_sender.h"
#include "protocols/dav/files/message_part.h"
#include "protocols/dav/files/stored_file.h"
#include "support/http_requests.h"
#include "support/item_sandbox.h"

namespace ombrelin {
namespace {

using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::StartsWith;

// Requests are made as jo. The mailbox al exists only to be left alone: its one file serves as a
// marker that the test of foreign paths compares before and after.
class FileAreaTest : public testing::Test {
 protected:
  FileAreaTest() {
    CreateDirectories(Files("jo"));
    CreateDirectories(Files("al"));
    sandbox_.Write(JoinPath(Files("al"), "Private/keep.txt"), "al's");
  }

  // Gives the place on disk, so a test can look past the methods at what was really stored.
  std::string Files(std::string_view mailbox, std::string_view below = {}) const {
    return JoinPath(sandbox_.Path("Postoffices/po/FILEROOT"), mailbox, below);
  }

  /// The text of the answer to one request by jo.
  static std::string Send(HandlerReply (*method)(const RequestAttributes&, MESSAGECOMMANDPACK&), std::string_view line,
                          std::string_view headers = {}, std::string_view body = {}) {
    // The length header is sent only with a body, so an upload of an empty file goes without one.
    const std::string length =
        body.empty() ? std::string() : Concat("Content-Length: ", std::to_string(body.size()), "\r\n");
    return Serve(method, AsJo(InitMessageCommandPack(RawRequest(line, Concat(headers, length), body))));
  }

  // Fills in what a login would have set: the mailbox, its post office and the access level on the
  // resource.
  static MESSAGECOMMANDPACK AsJo(MESSAGECOMMANDPACK command) {
    command.Postoffice = "po";
    command.Mailbox = "jo";
    command.Resource.AccessLevel = "F";
    return command;
  }

  // The attributes are parsed from the finished command before the method runs. WholeText gives
  // status line, headers and body as one string, which the tests then take apart.
  static std::string Serve(HandlerReply (*method)(const RequestAttributes&, MESSAGECOMMANDPACK&),
                           MESSAGECOMMANDPACK command) {
    RequestAttributes attributes;
    attributes.ParseRequest(command);
    return method(attributes, command).WholeText();
  }

  static std::string Put(std::string_view path, std::string_view body) {
    return Send(DAV_MsgPUT, Concat("PUT ", path), {}, body);
  }

  /// The upload begun before its body, which is then stored in pieces of `piece` bytes as they come.
  static std::unique_ptr<ArrivingBody> BeginPut(std::string_view path, std::string_view body, size_t piece) {
    // The result is null when the upload is refused at its start, and then no piece is added. The
    // last piece may be shorter: 16 bytes in pieces of 5 arrive as 5, 5, 5 and 1.
    auto stored = DAV_BeginPUT(AsJo(InitMessageCommandPack(RawRequest(Concat("PUT ", path)))));
    for (size_t at = 0; stored && at < body.size(); at += piece) stored->Add(body.substr(at, piece));
    return stored;
  }

  static std::string PutInPieces(std::string_view path, std::string_view body, size_t piece) {
    const auto stored = BeginPut(path, body, piece);
    // This text matches no status line, so a test that expects an answer fails with a readable
    // reason.
    if (!stored) return "not begun";
    // The command is made anew once the body is complete, with the number of bytes received in
    // place of the bytes themselves.
    MESSAGECOMMANDPACK command = AsJo(InitMessageCommandPack(RawRequest(Concat("PUT ", path)), {}, stored->Received()));
    // The command holds a plain pointer, so the upload must live until Serve returns. The local
    // owner above sees to that.
    command.StoredBody = stored.get();
    return Serve(DAV_MsgPUT, std::move(command));
  }

  /// Working copies left in jo's file area.
  std::vector<std::string> WorkingCopies() const {
    return ListNames(Files("jo"), "_*.work", EntryKind::Files).value_or({});
  }
  static std::string Get(std::string_view path, std::string_view headers = {}) {
    return Send(DAV_MsgGET, Concat("GET ", path), headers);
  }
  // The answer must contain the blank line that ends its headers; the result of the split is used
  // without a check.
  static std::string Body(std::string_view answer) { return std::string(SplitOnce(answer, "\r\n\r\n")->second); }

  /// The item files of one of jo's folders.
  std::vector<std::string> Items(std::string_view folder) const {
    // Only message files count, so neither subfolders nor working copies show up here.
    return ListNames(Files("jo", folder), "*.MAI", EntryKind::Files).value_or({});
  }

  /// Everything below al's file area, with contents.
  std::string AlsFiles() const {
    // Names and contents go into one string, so a comparison before and after notices a file that
    // was added, removed or changed.
    std::string listing;
    for (const auto& name : ListNames(Files("al", "Private")).value_or({})) {
      listing += name + "=" + sandbox_.Read(JoinPath(Files("al", "Private"), name)) + ";";
    }
    return listing;
  }

  ItemSandbox sandbox_;
};

TEST_F(FileAreaTest, StoresAFileAsAMessageAndReplacesItUnderItsId) {
  ASSERT_TRUE(CreateDirectories(Files("jo", "Docs")));
  EXPECT_THAT(Put("/MyFiles/Docs/report.pdf", "first"), StartsWith("HTTP/1.1 201 Created"));
  ASSERT_EQ(Items("Docs").size(), 1u);
  // The path is kept because the later uploads must end up in this very file.
  const std::string path = Files("jo", "Docs/" + Items("Docs")[0]);
  // The name on disk is an item id; the name the client gave is kept in the Subject header.
  EXPECT_EQ(GetHeaderValueFromFile(path, "Subject"), "=?UTF-8?Q?report.pdf?=");
  EXPECT_THAT(GetHeaderValueFromFile(path, "Content-Type").value_or(""), StartsWith("application/pdf;"));
  const std::string first = Get("/MyFiles/Docs/report.pdf");
  EXPECT_EQ(Body(first), "first");

  EXPECT_THAT(Put("/MyFiles/Docs/report.pdf", "second, longer"), StartsWith("HTTP/1.1 201"));
  // Replacing leaves one item with the same file name, so the id outlives the new content.
  EXPECT_EQ(Items("Docs"), std::vector{std::string(GetFileNameFromPath(path))});
  const std::string second = Get("/MyFiles/Docs/report.pdf");
  EXPECT_EQ(Body(second), "second, longer") << "the cache must not keep the old bytes";
  const auto tag = [](std::string_view answer) { return std::string(*GetSubString(answer, "ETag: ", "\r\n")); };
  // Clients compare tags to decide whether their copy is current, so new content needs a new tag.
  EXPECT_NE(tag(first), tag(second));

  // One stored as it came, under an id of its own until then, replaces it under its id all the same.
  EXPECT_THAT(PutInPieces("/MyFiles/Docs/report.pdf", "third, in pieces", 4), StartsWith("HTTP/1.1 201"));
  EXPECT_EQ(Items("Docs"), std::vector{std::string(GetFileNameFromPath(path))});
  EXPECT_EQ(Body(Get("/MyFiles/Docs/report.pdf")), "third, in pieces");
}

TEST_F(FileAreaTest, ADownloadReadsItsStoredFileOnceForTheBytesAndTheType) {
  ASSERT_THAT(Put("/MyFiles/plan.pdf", "plan"), StartsWith("HTTP/1.1 201"));
  const std::string item = Items("")[0];
  int opened = 0;
  // The hook counts each opening of the one item and returns no error, so the download itself goes
  // on undisturbed.
  SetFileFaultHook([&](FileOperation operation, std::string_view path) {
    if (operation == FileOperation::Open && path.ends_with(item)) ++opened;
    return FileError::None;
  });
  const std::string answer = Get("/MyFiles/plan.pdf");
  // The hook refers to local variables and must be taken out before they go out of scope.
  SetFileFaultHook({});
  EXPECT_THAT(answer, HasSubstr("\r\nContent-Type: application/pdf\r\n"));
  EXPECT_EQ(Body(answer), "plan");
  // The type is stored in the same file as the bytes, and reading it must not cost a second
  // opening.
  EXPECT_EQ(opened, 1);
}

// A name is decoded from the URL once and then encoded anew for the Subject header, where a space
// becomes an underscore.
TEST_F(FileAreaTest, NamesAreDecodedOnceAndStoredAsEncodedWords) {
  EXPECT_THAT(Put("/MyFiles/a%20b%C3%A9.txt", "x"), StartsWith("HTTP/1.1 201"));
  EXPECT_EQ(GetHeaderValueFromFile(Files("jo", Items("")[0]), "Subject"), "=?UTF-8?Q?a_b=C3=A9.txt?=");
  EXPECT_EQ(Body(Get("/MyFiles/a%20b%C3%A9.txt")), "x");
  // The hexadecimal digits of an escape may be small letters.
  EXPECT_EQ(Body(Get("/MyFiles/a%20b%c3%a9.txt")), "x");
  // Decoded once, %2520 is the text %20 and not a space, so this is a different name and no file
  // has it. Decoding twice would find the file.
  EXPECT_THAT(Get("/MyFiles/a%2520b%C3%A9.txt"), StartsWith("HTTP/1.1 404"));
  // Since an underscore stands for a space, a real one must be written as =5F, just as the equals
  // sign and the question mark are escaped.
  EXPECT_EQ(StringToQP_UTF("a=b?_c"), "=?UTF-8?Q?a=3Db=3F=5Fc?=");
}

TEST_F(FileAreaTest, AnswersRangesWithPartialContent) {
  const std::string data = "0123456789abcdefghij";
  ASSERT_THAT(Put("/MyFiles/data", data), StartsWith("HTTP/1.1 201"));
  struct Case {
    std::string_view Range;
    std::string_view Status;
    std::string_view Content;
    std::string_view ContentRange;
  };
  // The file has 20 bytes, at 0 to 19. The last three begin at 20 - 3 = 17, and an end of 99 is
  // cut to 19. A start at 20 lies past the end and gives 416 with the size alone. Several ranges
  // at once, or a unit other than bytes, are answered with the whole file.
  for (const Case& c :
       {Case{"bytes=0-9", "206", "0123456789", "bytes 0-9/20"}, Case{"bytes=15-", "206", "fghij", "bytes 15-19/20"},
        Case{"bytes=-3", "206", "hij", "bytes 17-19/20"}, Case{"bytes=18-99", "206", "ij", "bytes 18-19/20"},
        Case{"bytes=20-", "416", "", "bytes */20"}, Case{"bytes=0-1,4-5", "200", data, ""},
        Case{"rows=1-2", "200", data, ""}}) {
    const std::string answer = Get("/MyFiles/data", Concat("Range: ", c.Range, "\r\n"));
    EXPECT_THAT(answer, StartsWith(Concat("HTTP/1.1 ", c.Status))) << c.Range;
    // What the body of a 416 answer holds is left open here.
    if (c.Status != "416") {
      EXPECT_EQ(Body(answer), c.Content) << c.Range;
    }
    if (!c.ContentRange.empty()) {
      EXPECT_THAT(answer, HasSubstr(Concat("Content-Range: ", c.ContentRange))) << c.Range;
    }
  }
  // GET and HEAD share one method; HEAD states the length of 20 but sends no body.
  const std::string head = Send(DAV_MsgGET, "HEAD /MyFiles/data");
  EXPECT_THAT(head, HasSubstr("Content-Length: 20\r\n"));
  EXPECT_THAT(Body(head), IsEmpty());
}

TEST_F(FileAreaTest, AnEmptyFileIsStoredAndSentEmpty) {
  ASSERT_THAT(Put("/MyFiles/empty", ""), StartsWith("HTTP/1.1 201"));
  const std::string answer = Get("/MyFiles/empty");
  EXPECT_THAT(answer, StartsWith("HTTP/1.1 200 OK"));
  EXPECT_THAT(answer, HasSubstr("Content-Length: 0\r\n"));
  // The name has no extension, so the general binary type is used.
  EXPECT_THAT(answer, HasSubstr("Content-Type: application/octet-stream\r\n"));
}

// An upload is encoded and written a piece at a time; the pieces must join into the same lines as the whole.
TEST_F(FileAreaTest, AnUploadIsStoredAsOneTextWhateverItsSize) {
  // A whole number of base64 lines, so a size of one more than this leaves a last line of a single
  // byte.
  constexpr size_t kPiece = kBase64BytesPerLine * 1024;
  constexpr size_t kBatch = kBase64BytesPerLine * 4096;  // the lines that the writer encodes at a time
  // The sizes lie on and just past the ends of a line, a piece and a batch, where a joint could
  // lose or double a line break.
  for (const size_t size : {size_t{1}, kBase64BytesPerLine, kBase64BytesPerLine + 1, kPiece, kPiece + 1, 3 * kPiece + 7,
                            kBatch, kBatch + kBase64BytesPerLine + 1}) {
    std::string data(size, '\0');
    // Neighbouring bytes differ by 31 and the pattern repeats only after 256 bytes, so bytes that
    // are lost or swapped at a joint show up.
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i * 31 + size);
    // Apart from the whole body at once, the pieces do not end where base64 lines end. Bytes left
    // over from one piece must wait and be encoded with the start of the next.
    for (const size_t piece : {size, size_t{7}, kBase64BytesPerLine * 3 + 1, kPiece + 5, kBatch + 5}) {
      ASSERT_THAT(PutInPieces("/MyFiles/data.bin", data, piece), StartsWith("HTTP/1.1 201")) << size << "/" << piece;
      // Each round stores under the same name and so replaces the item; a second file would mean
      // that a replacement had gone wrong.
      ASSERT_EQ(Items("").size(), 1u);
      // The stored text must be the same, byte for byte, as when the whole body is encoded in one
      // call.
      EXPECT_EQ(ReadFile(Files("jo", Items("")[0])).value_or(""), RFC822_EncodeBuffer("data.bin", data)) << size;
      EXPECT_EQ(Body(Get("/MyFiles/data.bin")), data) << size << "/" << piece;
    }
    // The other way in, with the body already complete in the request, has to store the same
    // content.
    ASSERT_THAT(Put("/MyFiles/data.bin", data), StartsWith("HTTP/1.1 201")) << size;
    EXPECT_EQ(Body(Get("/MyFiles/data.bin")), data) << size;
  }
}

// A download reads the stored file a piece at a time and decodes it as it goes; what it gets must be what reading the
// whole file gives, for the file area's own form and for the messages that other programs leave there.
TEST_F(FileAreaTest, AStoredFileIsReadInPiecesAsItWouldBeWhole) {
  // Three characters more than one read unit: as a body it needs a second read, and as a header it
  // pushes the blank line into one.
  const std::string unit_of_text(GetMessagePartAllocationUnit() + 3, '.');
  // This comes to more than two units once encoded, so decoding has to carry on across several
  // reads.
  const std::string data(GetMessagePartAllocationUnit() * 2 + 11, '\x7f');
  // The content is what a download should give. Base64 is decoded, so Zm9v becomes foo; plain and
  // multipart bodies come as they stand; and a message without a body has no content, which is not
  // the same as empty content.
  const struct {
    std::string_view name;
    std::string text;
    std::optional<std::string> content;
  } cases[] = {
      {"own form", RFC822_EncodeBuffer("a.bin", data), data},
      {"plain text", "Subject: a\r\n\r\n" + unit_of_text, unit_of_text},
      {"long header", "X-Long: " + unit_of_text + "\r\n\r\nZm9v", "foo"},
      {"multipart", "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\nx\r\n--b--\r\n",
       "--b\r\n\r\nx\r\n--b--\r\n"},
      {"no body", "Subject: a\r\n", std::nullopt},
  };
  for (const auto& [name, text, content] : cases) {
    const std::string path = Files("jo", Concat(GetMessageID()));
    sandbox_.Write(path, text);
    MESSAGEOBJECTTYPE message;
    message.SetFileName(path);
    // The first fetch collects the whole part inside the object, and TakeResult hands it over
    // before the second fetch delivers the same part in pieces.
    ASSERT_TRUE(message.FetchMessagePart("TEXT")) << name;
    const std::optional<std::string> whole = message.TakeResult();
    std::string pieces;
    // The fetch in pieces has to succeed exactly when the whole one left a result.
    EXPECT_EQ(message.FetchMessagePart("TEXT", [&](std::string_view piece) { pieces += piece; }), whole.has_value())
        << name;
    // Comparing to a bool makes a failure print the case's name and not the long texts.
    EXPECT_TRUE(pieces == whole.value_or("")) << name;
    const auto read = ReadStoredFileContent(path);
    EXPECT_TRUE((read ? std::optional(*read) : std::nullopt) == content) << name;
  }
}

TEST_F(FileAreaTest, AFailedUploadIsReportedAndKeepsTheOldFile) {
  ASSERT_THAT(Put("/MyFiles/keep.txt", "old"), StartsWith("HTTP/1.1 201"));
  {
    // The fault lasts as long as this block, so the download after it reads from a working disk
    // again.
    const FileFault fault(FileOperation::Write, ".MAI");
    EXPECT_THAT(Put("/MyFiles/keep.txt", "new"), StartsWith("HTTP/1.1 500"));
  }
  EXPECT_EQ(Body(Get("/MyFiles/keep.txt")), "old");
  // The parent folder does not exist, which is a conflict and not a missing file. The upload in
  // pieces finds this out before any of the body arrives.
  EXPECT_THAT(Put("/MyFiles/Missing/a.txt", "x"), StartsWith("HTTP/1.1 409"));
  EXPECT_EQ(DAV_BeginPUT(AsJo(InitMessageCommandPack(RawRequest("PUT /MyFiles/Missing/a.txt")))), nullptr);

  // Stored as it came: on a disk that fails, and when the body never comes whole.
  {
    const FileFault fault(FileOperation::Write, ".work");
    // The body comes in 25 pieces, 24 of 4096 bytes and one of 1696. The failed write shows in the
    // answer to the finished request, after the upload has begun normally.
    EXPECT_THAT(PutInPieces("/MyFiles/keep.txt", std::string(100'000, 'n'), 4096), StartsWith("HTTP/1.1 500"));
  }
  // The upload is dropped at the end of this statement without a request to complete it, as when a
  // connection breaks off. Its destruction has to clear away the working copy.
  EXPECT_NE(BeginPut("/MyFiles/keep.txt", "new, but cut", 4), nullptr);
  EXPECT_EQ(Body(Get("/MyFiles/keep.txt")), "old");
  // One item and no working copies: none of the failures above left anything behind.
  EXPECT_EQ(Items("").size(), 1u);
  EXPECT_THAT(WorkingCopies(), IsEmpty());
}

TEST_F(FileAreaTest, CopiesAndMovesIntoOtherFoldersAndHonoursOverwrite) {
  ASSERT_TRUE(CreateDirectories(Files("jo", "A")));
  ASSERT_TRUE(CreateDirectories(Files("jo", "B")));
  ASSERT_THAT(Put("/MyFiles/A/one.txt", "one"), StartsWith("HTTP/1.1 201"));
  ASSERT_THAT(Put("/MyFiles/B/two.txt", "two"), StartsWith("HTTP/1.1 201"));
  // COPY goes to the same method as MOVE; the verb in the request line tells it which of the two
  // to do.
  const auto transfer = [](std::string_view method, std::string_view from, std::string_view to,
                           std::string_view more = {}) {
    return Send(DAV_MsgMOVE, Concat(method, " ", from), Concat("Destination: ", to, "\r\n", more));
  };

  // The destination is a full URL, and its path decides where the file goes. A new name is
  // answered with 201.
  EXPECT_THAT(transfer("COPY", "/MyFiles/A/one.txt", "https://h/MyFiles/B/copy.txt"), StartsWith("HTTP/1.1 201"));
  EXPECT_EQ(Body(Get("/MyFiles/A/one.txt")), "one");
  EXPECT_EQ(Body(Get("/MyFiles/B/copy.txt")), "one");

  // Overwrite: F forbids replacing an existing target. Without the header replacing is allowed,
  // and it is answered with 204 instead of 201.
  EXPECT_THAT(transfer("MOVE", "/MyFiles/A/one.txt", "http://h/MyFiles/B/two.txt", "Overwrite: F\r\n"),
              StartsWith("HTTP/1.1 412"));
  EXPECT_THAT(transfer("MOVE", "/MyFiles/A/one.txt", "http://h/MyFiles/B/two.txt"), StartsWith("HTTP/1.1 204"));
  EXPECT_THAT(Get("/MyFiles/A/one.txt"), StartsWith("HTTP/1.1 404"));
  EXPECT_EQ(Body(Get("/MyFiles/B/two.txt")), "one");
  // The folder holds copy.txt and two.txt as before, since the moved file took the place of the
  // old two.txt.
  EXPECT_EQ(Items("B").size(), 2u);
  EXPECT_THAT(Items("A"), IsEmpty());

  // A missing source is not found, a missing parent of the destination is a conflict, and a
  // request without a destination gets 423.
  EXPECT_THAT(transfer("MOVE", "/MyFiles/A/none.txt", "http://h/MyFiles/B/x.txt"), StartsWith("HTTP/1.1 404"));
  EXPECT_THAT(transfer("MOVE", "/MyFiles/B/two.txt", "http://h/MyFiles/C/x.txt"), StartsWith("HTTP/1.1 409"));
  EXPECT_THAT(Send(DAV_MsgMOVE, "MOVE /MyFiles/B/two.txt"), StartsWith("HTTP/1.1 423 "));

  // A folder is copied with its contents, so A/Sub gets both copy.txt and two.txt.
  EXPECT_THAT(transfer("COPY", "/MyFiles/B", "http://h/MyFiles/A/Sub"), StartsWith("HTTP/1.1 201"));
  EXPECT_EQ(Body(Get("/MyFiles/A/Sub/copy.txt")), "one");
  // A folder cannot be moved to a place inside itself.
  EXPECT_THAT(transfer("MOVE", "/MyFiles/A", "http://h/MyFiles/A/Sub/A"), StartsWith("HTTP/1.1 403"));
  EXPECT_THAT(transfer("MOVE", "/MyFiles/A/Sub", "http://h/MyFiles/C"), StartsWith("HTTP/1.1 201"));
  EXPECT_EQ(Body(Get("/MyFiles/C/two.txt")), "one");

  // Over a folder, or a file of the same name, and never over a folder that holds the source.
  EXPECT_THAT(transfer("COPY", "/MyFiles/C/two.txt", "http://h/MyFiles/B", "Overwrite: F\r\n"),
              StartsWith("HTTP/1.1 412"));
  // C holds the source, and replacing the folder would remove the file before it could be copied.
  EXPECT_THAT(transfer("COPY", "/MyFiles/C/two.txt", "http://h/MyFiles/C"), StartsWith("HTTP/1.1 403"));
  EXPECT_THAT(transfer("COPY", "/MyFiles/C", "http://h/MyFiles/C/Inner"), StartsWith("HTTP/1.1 403"));
  // Here the target is a folder that does not hold the source. It gives way with all its contents,
  // and B is a file from now on.
  EXPECT_THAT(transfer("COPY", "/MyFiles/C/two.txt", "http://h/MyFiles/B"), StartsWith("HTTP/1.1 204"));
  EXPECT_EQ(Body(Get("/MyFiles/B")), "one");
  // The reverse also works: the file B gives way to the folder C, which brings copy.txt along.
  EXPECT_THAT(transfer("MOVE", "/MyFiles/C", "http://h/MyFiles/B"), StartsWith("HTTP/1.1 204"));
  EXPECT_EQ(Body(Get("/MyFiles/B/copy.txt")), "one");
  EXPECT_THAT(Send(DAV_MsgMKCOL, "MKCOL /MyFiles/B/copy.txt"), StartsWith("HTTP/1.1 400"));
}

TEST_F(FileAreaTest, FoldersAreMadeAndRemoved) {
  EXPECT_THAT(Send(DAV_MsgMKCOL, "MKCOL /MyFiles/New%20Folder/"), StartsWith("HTTP/1.1 201"));
  // Making a folder that is already there succeeds as well, with or without the slash at the end.
  // Only a missing parent is a conflict.
  EXPECT_THAT(Send(DAV_MsgMKCOL, "MKCOL /MyFiles/New%20Folder"), StartsWith("HTTP/1.1 201"));
  EXPECT_THAT(Send(DAV_MsgMKCOL, "MKCOL /MyFiles/No/Parent"), StartsWith("HTTP/1.1 409"));
  ASSERT_THAT(Put("/MyFiles/New%20Folder/f", "x"), StartsWith("HTTP/1.1 201"));
  // Deleting what does not exist counts as done, so a client may repeat a request.
  EXPECT_THAT(Send(DAV_MsgDELETE, "DELETE /MyFiles/New%20Folder/missing"), StartsWith("HTTP/1.1 204"));
  EXPECT_THAT(Send(DAV_MsgDELETE, "DELETE /MyFiles/New%20Folder/f"), StartsWith("HTTP/1.1 204"));
  EXPECT_THAT(Get("/MyFiles/New%20Folder/f"), StartsWith("HTTP/1.1 404"));
  EXPECT_THAT(Send(DAV_MsgDELETE, "DELETE /MyFiles/New%20Folder/"), StartsWith("HTTP/1.1 204"));
  EXPECT_FALSE(FolderExists(Files("jo", "New Folder")));
  // The root of the file area itself cannot be deleted, and the folder must still be on disk
  // afterwards.
  EXPECT_THAT(Send(DAV_MsgDELETE, "DELETE /MyFiles/"), StartsWith("HTTP/1.1 403"));
  EXPECT_TRUE(FolderExists(Files("jo")));
}

TEST_F(FileAreaTest, HostilePathsAndDestinationsReachNoOtherMailbox) {
  ASSERT_THAT(Put("/MyFiles/mine.txt", "mine"), StartsWith("HTTP/1.1 201"));
  const std::string before = AlsFiles();
  // The paths climb out of jo's area with encoded dots, encoded slashes, encoded backslashes, a
  // null byte and a mixture of these. Each would lead to al's folder if it were decoded and
  // followed.
  for (const std::string_view path :
       {"/MyFiles/%2e%2e/al/Private", "/MyFiles/%2E%2E%2Fal%2FPrivate", "/MyFiles/..%5cal%5cPrivate",
        "/MyFiles/x%00/../../al/Private", "/MyFiles/%2e%2e%2f%2e%2e%2fal/Private"}) {
    for (const std::string_view method : {"MKCOL", "DELETE"}) {
      const auto serve = method == std::string_view("MKCOL") ? DAV_MsgMKCOL : DAV_MsgDELETE;
      // The exact refusal is left open, as long as no answer reports success.
      EXPECT_THAT(Send(serve, Concat(method, " ", path)), Not(StartsWith("HTTP/1.1 2"))) << method << path;
    }
    EXPECT_THAT(Put(Concat(path, "/keep.txt"), "overwritten"), Not(StartsWith("HTTP/1.1 2"))) << path;
    EXPECT_THAT(Get(Concat(path, "/keep.txt")), StartsWith("HTTP/1.1 404")) << path;
    for (const std::string_view method : {"MOVE", "COPY"}) {
      // The foreign path is tried as the destination, which would overwrite al's file, and then as
      // the source, which would copy it into jo's area.
      EXPECT_THAT(Send(DAV_MsgMOVE, Concat(method, " /MyFiles/mine.txt"),
                       Concat("Destination: http://h", path, "/keep.txt\r\n")),
                  Not(StartsWith("HTTP/1.1 2")))
          << method << path;
      EXPECT_THAT(Send(DAV_MsgMOVE, Concat(method, " ", path), "Destination: http://h/MyFiles/stolen\r\n"),
                  Not(StartsWith("HTTP/1.1 2")))
          << method << path;
    }
  }
  // A destination outside the file area is refused even without any climbing.
  EXPECT_THAT(Send(DAV_MsgMOVE, "MOVE /MyFiles/mine.txt", "Destination: http://h/Private/keep.txt\r\n"),
              StartsWith("HTTP/1.1 423"));
  // The answers alone do not prove that nothing happened, so the disk is checked: al's files are
  // unchanged, jo's source is still there, and nothing arrived under the name stolen.
  EXPECT_EQ(AlsFiles(), before);
  EXPECT_EQ(Body(Get("/MyFiles/mine.txt")), "mine");
  EXPECT_FALSE(FileOrFolderExists(Files("jo", "stolen")));
}

// Only the part after the last dot counts, so b.tar.gz is typed by gz. A name without an extension
// and one with an unknown extension both get the general binary type.
TEST(ContentTypes, FollowTheExtensionInAnyCase) {
  for (const auto& [name, type] :
       {std::pair{"a.DOCX", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"b.tar.gz", "application/x-gzip"},
        {"c.jpe", "image/jpeg"},
        {"d.pko", "application/ynd.ms-pkipko"},
        {"e", "application/octet-stream"},
        {"f.unknown", "application/octet-stream"},
        {"g.z", "application/x-compress"}}) {
    EXPECT_EQ(GetMimeTypeFromFilename(name), type) << name;
  }
}

}  // namespace
}  // namespace ombrelin
