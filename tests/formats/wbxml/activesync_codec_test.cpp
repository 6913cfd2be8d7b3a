/*
 * Tests the codec between ActiveSync's binary WBXML and XML text, with its integers and its
 * byte-exact content. Decoding gives element names without prefixes and puts text into CDATA
 * sections; encoding uses prefixes and a set of code pages to choose the tokens. Several tests go
 * through both directions, because message bodies may hold any bytes, even ones that look like
 * markup. What is unknown is left out together with its content, while damaged input yields no
 * result.
 */
#include "formats/wbxml/activesync_codec.h"

#include <initializer_list>

#include <gtest/gtest.h>

#include "formats/wbxml/tag_scanner.h"

namespace ombrelin {
namespace {

using namespace std::string_literals;

// Braces with two pointers pick the iterator constructor here, which converts each int to a char.
// Values above 127 are thus possible without a narrowing error.
std::string Bytes(std::initializer_list<int> bytes) { return {bytes.begin(), bytes.end()}; }

std::string Document(std::initializer_list<int> tokens) { return Bytes({0x03, 0x01, 0x6A, 0x00}) + Bytes(tokens); }

std::string Encode(std::string_view xml, std::initializer_list<AS_CodePage> pages) {
  AS_PageSet page_set;
  for (const AS_CodePage page : pages) page_set.Add(page);
  // The first page also names the namespace of elements without a prefix, so the list must not be
  // empty.
  return XML_To_WBXML(xml, page_set, NamespaceName(*pages.begin()));
}

TEST(WbxmlIntegers, RoundTripAndRefuseWhatIsCutOrTooLong) {
  // Seven bits go into each byte, the highest first, and the top bit says that more follow: 129 =
  // 1*128 + 1 gives 0x81, 0x01.
  EXPECT_EQ(GetWBXML_UINT32(129), Bytes({0x81, 0x01}));
  for (const std::uint32_t value : {0u, 127u, 128u, 16384u, 0xFFFFFFFFu}) {
    const std::string bytes = GetWBXML_UINT32(value);
    const auto parsed = Parse_UINT32(bytes + "rest");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->Value, value);
    // Length covers the integer alone, so a caller can go on reading at "rest".
    EXPECT_EQ(parsed->Length, bytes.size());
  }
  EXPECT_FALSE(Parse_UINT32(Bytes({0x81})));
  EXPECT_FALSE(Parse_UINT32(Bytes({0x81, 0x80, 0x80, 0x80, 0x80, 0x00})));
  // Five bytes are allowed, but 0x10 shifted left by 28 is 2^32, one more than fits.
  EXPECT_FALSE(Parse_UINT32(Bytes({0x90, 0x80, 0x80, 0x80, 0x00})));
}

TEST(ActiveSyncDecoder, GivesBareNamesAndCData) {
  // A tag with content has 0x40 added, so 0x45 opens Sync and needs an END (0x01), while 0x26 is
  // an empty Partial. 0x00 switches to the page in the next byte. A document without tokens gives
  // an empty text, not a failure.
  const struct {
    std::string Data;
    std::string_view Xml;
  } cases[] = {
      {Document({}), ""},
      {Document({0x45, 0x5C, 0x4F, 0x4B, 0x03, '0', 0x00, 0x01, 0x01, 0x01, 0x01}),
       "<Sync><Collections><Collection><SyncKey><![CDATA[0]]></SyncKey></Collection></Collections></Sync>"},
      {Document({0x45, 0x26, 0x00, 0x11, 0x46, 0xC3, 0x01, '2', 0x01, 0x01}),
       "<Sync><Partial/><Type><![CDATA[2]]></Type></Sync>"},
      // An unknown element takes its text and its END with it.
      {Document({0x45, 0x7F, 0x03, 'x', 0x00, 0x01, 0x26, 0x01}), "<Sync><Partial/></Sync>"},
      {Document({0x45, 0x00, 0x03, 0x45, 0x06, 0x01, 0x00, 0x00, 0x26, 0x01}), "<Sync><Partial/></Sync>"},
      {Document({0x00, 0x0E, 0x10}), "<DeviceEncryptionEnabled/>"},
  };
  for (const auto& [data, xml] : cases) EXPECT_EQ(WBXML_To_XML(data), xml);
}

TEST(ActiveSyncDecoder, RefusesDamagedDocuments) {
  // The length 0x8F, 0xFF, 0xFF, 0xFF, 0x7F is 4294967295; added to a position in 32 bits it would
  // wrap and seem to fit. The other rows break off inside a string, a length or a page switch, or
  // hold an unknown empty tag.
  for (const std::string& data : {
           ""s,
           Document({0x45, 0x03, 'a', 'b'}),
           Document({0x45, 0xC3, 0x05, 'a', 'b'}),
           Document({0x45, 0xC3, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F}),
           Document({0x45, 0xC3}),
           Document({0x45, 0x00}),
           Document({0x45, 0x3F, 0x01}),
       }) {
    EXPECT_FALSE(WBXML_To_XML(data)) << testing::PrintToString(data);
  }
}

TEST(ActiveSyncCodec, CarriesAnyBytesUnchanged) {
  // A "j" at offset 3 and a "J" at 106 also make the head of an embedded WBXML document.
  std::string lookalike = "Subject: " + std::string(200, 'x');
  lookalike[106] = 'J';
  // The second body contains the end of a CDATA section, a closing MIME tag, a whole element, a
  // zero byte and a byte that is not UTF-8. None of them may end the body early or show up as
  // markup.
  for (const std::string& mime : {lookalike, "a\r\n\xFF\x01]]></MIME><SaveInSentItems/>]]]>\0z]]"s}) {
    std::string data = Document({0x00, 0x15, 0x45, 0x50});
    AppendWbxmlOpaque(data, mime);
    data += Bytes({0x01, 0x01});

    const auto xml = WBXML_To_XML(data);
    ASSERT_TRUE(xml);
    EXPECT_EQ(FindElementBytes(*xml, "MIME"), mime);
    EXPECT_FALSE(FindElementBytes(*xml, "SaveInSentItems"));
    // Compared as XML, which leaves open how the encoder stores the bytes.
    EXPECT_EQ(WBXML_To_XML(Encode(*xml, {AS_CodePage::ComposeMail})), xml);
  }
}

TEST(ActiveSyncCodec, TextInPiecesCannotCloseItsSection) {
  // Neither string holds ]]> by itself, but joined they do, so escaping has to look across the
  // pieces.
  const auto xml = WBXML_To_XML(Document({0x4B, 0x03, ']', ']', 0x00, 0x03, '>', 0x00, 0x01}));
  EXPECT_EQ(FindElementBytes(xml.value(), "SyncKey"), "]]>");
}

TEST(ActiveSyncEncoder, ChoosesPagesByPrefix) {
  EXPECT_EQ(Encode(R"(<?xml version="1.0"?><FolderSync xmlns="FolderHierarchy:"><Status>1</Status></FolderSync>)",
                   {AS_CodePage::FolderHierarchy}),
            Document({0x00, 0x07, 0x56, 0x4C, 0x03, '1', 0x00, 0x01, 0x01}));
  // Flag switches to page 2 and Partial back to page 0. An element closed right after it opens
  // gets no content bit, and &lt; is passed on as four characters.
  EXPECT_EQ(Encode("<Sync><Email:Flag></Email:Flag><Partial/><Class>&lt;</Class></Sync>",
                   {AS_CodePage::AirSync, AS_CodePage::Email}),
            Document({0x45, 0x00, 0x02, 0x3A, 0x00, 0x00, 0x26, 0x50, 0x03, '&', 'l', 't', ';', 0x00, 0x01, 0x01}));
  // Encodes to the same token that the decoder reads as DeviceEncryptionEnabled, so this name does
  // not come back from a round trip.
  EXPECT_EQ(Encode("<RequireStorageCardEncryption/>", {AS_CodePage::Provision}), Document({0x00, 0x0E, 0x10}));
}

TEST(ActiveSyncEncoder, DropsAnUnknownElementWhole) {
  // Email2 is not among the pages. Status and Class would be known on their own but go with their
  // parent, and the </a> in the CDATA section must not be counted as a closing tag.
  EXPECT_EQ(Encode("<Sync><Email2:Sender><Status>1</Status><Class><![CDATA[</a>]]></Class></Email2:Sender>"
                   "<Nothing/><Partial/></Sync>",
                   {AS_CodePage::AirSync}),
            Document({0x45, 0x26, 0x01}));
}

TEST(ActiveSyncEncoder, KeepsOnlyTheWordsOfTheClientsVersion) {
  constexpr std::string_view kBothForms =
      "<Sync><Calendar:Body>a</Calendar:Body><AirSyncBase:Body><AirSyncBase:Data>a</AirSyncBase:Data>"
      "</AirSyncBase:Body><Calendar:DTStamp>t</Calendar:DTStamp></Sync>";
  AS_PageSet pages;
  for (const AS_CodePage page : {AS_CodePage::AirSync, AS_CodePage::Calendar, AS_CodePage::AirSyncBase})
    pages.Add(page);
  const auto at = [&](std::optional<double> version) {
    return WBXML_To_XML(XML_To_WBXML(kBothForms, pages, "AirSync", {.ClientVersion = version}));
  };
  // Up to a certain version the body is plain text, later it is an element with Data inside. A
  // client gets the form it knows, and without a version both are kept.
  EXPECT_EQ(at(2.5), "<Sync><Body><![CDATA[a]]></Body><DTStamp><![CDATA[t]]></DTStamp></Sync>");
  EXPECT_EQ(at(12.0), "<Sync><Body><Data><![CDATA[a]]></Data></Body><DTStamp><![CDATA[t]]></DTStamp></Sync>");
  EXPECT_EQ(at(std::nullopt),
            "<Sync><Body><![CDATA[a]]></Body><Body><Data><![CDATA[a]]></Data></Body><DTStamp><![CDATA[t]]></DTStamp>"
            "</Sync>");
}

}  // namespace
}  // namespace ombrelin
