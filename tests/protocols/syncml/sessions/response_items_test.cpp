/*
 * Checks how one changed item is turned into SyncML commands, whole or split over several
 * messages. The fixture calls the generator again and again with the same response object, which
 * carries the progress of a split item from one call to the next, and parses each command back as
 * XML. The tests then compare chunks, sizes, addresses and encodings with the item that went in.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/base64.h"
#include "foundation/strings.h"
#include "foundation/xml_document.h"
#include "protocols/syncml/sessions/message_header.h"
#include "protocols/syncml/sessions/session_response.h"

namespace ombrelin {
namespace {

using testing::HasSubstr;
using testing::Not;

/// One command as the client reads it.
struct Sent {
  std::string Xml;
  std::string Data;
  std::optional<std::string> Size;
  bool MoreData = false;
};

// A command that does not parse is recorded as a failure and gives an empty result, so the caller
// can go on. Size stays without a value when the element is missing, and MoreData counts as set by
// its mere presence.
Sent Read(const std::string& xml) {
  const auto document = XmlDocument::Parse(xml);
  EXPECT_TRUE(document) << xml;
  if (!document) return {};
  const XmlNode item = document->Root().Child("Item");
  return {xml, item.Child("Data").Text(), item.Child("Meta").ChildText("Size"),
          static_cast<bool>(item.Child("MoreData"))};
}

class SyncMLResponseItems : public testing::Test {
 protected:
  /// The commands that carry the item, one for each message, each given `budget` characters beyond `used`.
  std::vector<Sent> Messages(std::string_view data, int used = 1000, SyncChangeType type = SyncChangeType::Add,
                             std::string_view content_type = "text/x-vcard") {
    std::vector<Sent> sent;
    // The bound turns a generator that never finishes an item into a test failure instead of an
    // endless loop.
    for (int message = 0; message < 100; ++message) {
      // Each round stands for a new message, so only the used count is set back; the rest of the
      // response must survive, since it tells the generator where to go on.
      response_.UsedBytes = used;
      XmlWriter command(XmlReader::Store);
      const std::size_t length =
          GenerateResponseItem_Action(type, item_, response_, &command, content_type, "2.1", data, header_);
      if (length == 0) return sent;
      EXPECT_EQ(length, command.Xml().size());
      // A MaxMsgSize of 0 means no limit. With a limit of 10000 and 1000 used, a command may have
      // at most 9000 characters, markup included.
      if (response_.MaxMsgSize > 0) {
        EXPECT_LE(used + static_cast<int>(length), response_.MaxMsgSize);
      }
      sent.push_back(Read(command.Xml()));
      // MessageFull is the sign that a part of the item is still waiting for another message.
      if (!response_.MessageFull) return sent;
    }
    ADD_FAILURE() << "the item never ended";
    return sent;
  }

  SESSION_RESPONSE response_;
  RESPONSE_HEADER header_;
  FOLDERSYNCITEMTYPE item_{.ID = "A1.VCF", .UID = "uid-1", .ClientID = "7"};
};

TEST_F(SyncMLResponseItems, ALargeItemGoesInChunksThatEndBetweenCharacters) {
  response_.MaxMsgSize = 10000;
  // The two characters take 3 and 2 bytes, so the text ends at exactly 40000 bytes and many
  // possible cuts would fall inside a character.
  std::string data;
  while (data.size() < 40000) data += "€ë";
  const std::vector<Sent> sent = Messages(data);
  // Four messages hold at most 4 × 9000 = 36000 characters, so the item needs more than that; the
  // check asks for a looser minimum.
  ASSERT_GE(sent.size(), 4u);
  std::string joined;
  for (std::size_t index = 0; index < sent.size(); ++index) {
    SCOPED_TRACE(index);
    const bool last = index + 1 == sent.size();
    EXPECT_EQ(sent[index].MoreData, !last);
    // Only the first chunk declares a size, and it is that of the whole item, 40000, not of the
    // chunk.
    EXPECT_EQ(sent[index].Size, index == 0 ? std::optional(std::to_string(data.size())) : std::nullopt);
    // Each piece is whole UTF-8 text on its own.
    const unsigned char next =
        static_cast<unsigned char>(data[std::min(joined.size() + sent[index].Data.size(), data.size() - 1)]);
    // A byte of the form 10xxxxxx continues a character. Cutting € (E2 82 AC) after its first byte
    // would leave 82 as the next byte, and 82 & C0 is 80.
    if (!last) {
      EXPECT_NE(next & 0xC0, 0x80);
    }
    joined += sent[index].Data;
  }
  EXPECT_EQ(joined, data);
  EXPECT_FALSE(response_.MessageFull);
}

TEST_F(SyncMLResponseItems, AMessageWithoutRoomSendsTheItemLaterFromItsStart) {
  response_.MaxMsgSize = 10000;
  // Leaves 10 characters, too few even for the markup of a command.
  response_.UsedBytes = 9990;
  XmlWriter command(XmlReader::Store);
  EXPECT_EQ(GenerateResponseItem_Action(SyncChangeType::Add, item_, response_, &command, "text/x-vcard", "2.1",
                                        std::string(500, 'x'), header_),
            0u);
  EXPECT_TRUE(response_.MessageFull);
  // Nothing was sent, so nothing may count as sent; an offset above 0 would lose the start of the
  // item in the next message.
  EXPECT_EQ(response_.ChunkOffset, 0);
  // The helper sets the used count back to 1000, which leaves ample room for the 500 characters.
  const std::vector<Sent> sent = Messages(std::string(500, 'x'));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Data, std::string(500, 'x'));
  EXPECT_FALSE(sent[0].Size) << "a whole item declares no size";
}

TEST_F(SyncMLResponseItems, WithoutALimitEveryItemGoesWhole) {
  const std::vector<Sent> sent = Messages(std::string(100000, 'y'));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Data.size(), 100000u);
  EXPECT_FALSE(sent[0].MoreData);
}

TEST_F(SyncMLResponseItems, EachCommandAddressesTheItemAsTheClientKnowsIt) {
  struct Case {
    SyncChangeType Type;
    FOLDERSYNCITEMTYPE Item;
    std::string_view Expected;
  };
  // Delete and Replace name the item by the client's own id when there is one. Without it, Delete
  // falls back to the ID and Replace to the UID. Add passes over the client's id 7 and takes the
  // ID, or the UID when the ID is empty.
  const Case cases[] = {
      {SyncChangeType::Delete, {.ID = "A1.VCF", .ClientID = "7"}, "<Target><LocURI>7</LocURI></Target>"},
      {SyncChangeType::Delete, {.ID = "A1.VCF"}, "<Source><LocURI>A1.VCF</LocURI></Source>"},
      {SyncChangeType::Replace, {.ID = "A1.VCF", .UID = "u", .ClientID = "7"}, "<Target><LocURI>7</LocURI></Target>"},
      {SyncChangeType::Replace, {.ID = "A1.VCF", .UID = "u"}, "<Source><LocURI>u</LocURI></Source>"},
      {SyncChangeType::Add, {.ID = "A1.VCF", .UID = "u", .ClientID = "7"}, "<Source><LocURI>A1.VCF</LocURI></Source>"},
      {SyncChangeType::Add, {.UID = "u"}, "<Source><LocURI>u</LocURI></Source>"},
  };
  for (const Case& test : cases) {
    item_ = test.Item;
    const std::vector<Sent> sent = Messages(test.Type == SyncChangeType::Delete ? "" : "BEGIN:VCARD", 0, test.Type);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_THAT(sent[0].Xml, HasSubstr(test.Expected));
    EXPECT_THAT(sent[0].Xml, HasSubstr(Concat("<", GetResponseActionName(test.Type), "><CmdID>")));
  }
}

TEST_F(SyncMLResponseItems, SifFormsAndOneClientTakeBase64) {
  // The text holds ]]>, which would end a CDATA section early, besides & and a tag; it must still
  // come back unchanged.
  const std::string card = "BEGIN:VCARD\r\nFN:]]> & <b>\r\nEND:VCARD\r\n";
  Sent plain = Messages(card).front();
  EXPECT_EQ(plain.Data, card);
  EXPECT_THAT(plain.Xml, AllOf(HasSubstr("<![CDATA["), Not(HasSubstr("b64"))));

  Sent sif = Messages("<appointment/>", 0, SyncChangeType::Add, "text/x-s4j-sife").front();
  EXPECT_EQ(FromBase64(sif.Data), "<appointment/>");
  EXPECT_THAT(sif.Xml, HasSubstr("<Format xmlns=\"syncml:metinf\">b64</Format>"));

  // The content type is the same vCard as above, so the client family alone switches the encoding
  // here.
  response_.ClientKind = ClientFamily::FunambolBlackBerry;
  EXPECT_EQ(FromBase64(Messages(card).front().Data), card);
}

}  // namespace
}  // namespace ombrelin
