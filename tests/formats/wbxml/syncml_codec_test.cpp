#include "formats/wbxml/syncml_codec.h"

#include <cstdlib>
#include <initializer_list>

#include <gmock/gmock.h>

#include "foundation/strings.h"
#include "foundation/xml_document.h"
#include "support/sandbox.h"

namespace ombrelin {
namespace {

using testing::HasSubstr;
using testing::StartsWith;

std::string Bytes(std::initializer_list<int> bytes) { return {bytes.begin(), bytes.end()}; }

/// A SyncML 1.2 message of these body bytes, with no string table.
std::string Message(std::initializer_list<int> body) { return Bytes({0x02, 0xA4, 0x01, 0x6A, 0x00}) + Bytes(body); }

/// Every element as its path and its text, in document order: what a reader of the message sees.
std::string Outline(XmlNode node, std::string path = {}) {
  std::string lines;
  for (const XmlNode child : node.Children()) {
    const std::string child_path = Concat(path, "/", child.LocalName());
    const bool has_elements = child.FirstChild() && child.FirstChild().Name() != "";
    lines += Concat(child_path, has_elements ? "" : Concat("=", child.Text()), "\n");
    lines += Outline(child, child_path);
  }
  return lines;
}

std::string Outline(std::string_view xml) {
  const auto document = XmlDocument::Parse(xml);
  return document ? Outline(document->Root(), Concat("/", document->Root().LocalName())) : "unparsable";
}

// A message as an independent codec writes it: device information in opaque data, items as opaque CDATA text.
constexpr std::string_view kMessage =
    R"(<SyncML xmlns="SYNCML:SYNCML1.2"><SyncHdr><VerDTD>1.2</VerDTD><VerProto>SyncML/1.2</VerProto>)"
    R"(<SessionID>1</SessionID><MsgID>1</MsgID><Target><LocURI>http://x/SyncML</LocURI></Target>)"
    R"(<Source><LocURI>dev1</LocURI></Source><Meta><MaxMsgSize xmlns="syncml:metinf">10000</MaxMsgSize></Meta>)"
    R"(</SyncHdr><SyncBody><Put><CmdID>1</CmdID><Meta><Type xmlns="syncml:metinf">application/vnd.syncml-devinf+wbxml)"
    R"(</Type></Meta><Item><Source><LocURI>./devinf12</LocURI></Source><Data><DevInf xmlns="syncml:devinf">)"
    R"(<VerDTD>1.2</VerDTD><Man>A &amp; B</Man><DevID>dev1</DevID><UTC/><SupportLargeObjs/><DataStore>)"
    R"(<SourceRef>card</SourceRef><MaxGUIDSize>32</MaxGUIDSize></DataStore></DevInf></Data></Item></Put>)"
    R"(<Sync><CmdID>2</CmdID><Target><LocURI>card</LocURI></Target><Add><CmdID>3</CmdID><Meta>)"
    R"(<Type xmlns="syncml:metinf">text/x-vcard</Type></Meta><Item><Source><LocURI>1</LocURI></Source>)"
    "<Data><![CDATA[BEGIN:VCARD\r\nFN:Zoë <z@x> ]]]]><![CDATA[> & co\r\nEND:VCARD]]></Data></Item></Add></Sync>"
    R"(<Final/></SyncBody></SyncML>)";

class SyncMLCodecTest : public testing::Test {
 protected:
  /// Runs one of the independent codec's programs on `input`, and gives what it wrote.
  std::string Peer(std::string_view program, std::string_view input) const {
    const std::string in = sandbox_.Write("in", input);
    const std::string out = sandbox_.Path("out");
    const std::string command = Concat(program, " -o '", out, "' '", in, "' > /dev/null");
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return sandbox_.Read("out");
  }

  Sandbox sandbox_;
};

TEST_F(SyncMLCodecTest, ReadsWhatAnIndependentCodecWrites) {
  const auto decoded = ConvertWBXML_To_XML(Peer("xml2wbxml", kMessage));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->WbxmlVersion, "1.3");
  EXPECT_EQ(decoded->SyncMLVersion, "1.2");
  EXPECT_THAT(decoded->Xml, StartsWith("<SyncML>"));
  EXPECT_EQ(Outline(decoded->Xml), Outline(kMessage));
  // The card comes whole, line ends and all.
  const auto document = XmlDocument::Parse(decoded->Xml);
  ASSERT_TRUE(document);
  EXPECT_EQ(document->Select("//Add/Item/Data").Text(), "BEGIN:VCARD\r\nFN:Zoë <z@x> ]]> & co\r\nEND:VCARD");
  EXPECT_EQ(document->Select("//DevInf/Man").Text(), "A & B");
}

TEST_F(SyncMLCodecTest, WritesWhatAnIndependentCodecReads) {
  for (const std::string_view version : {"1.1", "1.2"}) {
    // The peer writes "]]>" into a section unsplit, and names the device information that it unfolds as XML.
    const std::string xml =
        ReplaceMultipleStrings(kMessage, {{"SYNCML1.2", Concat("SYNCML", version)},
                                          {"<VerDTD>1.2</VerDTD>", Concat("<VerDTD>", version, "</VerDTD>")},
                                          {" ]]]]><![CDATA[> ", " "}});
    const std::string wbxml = SYNCML_ConvertXML_To_WBXML(xml, "1.2", version);
    const std::string language = version == "1.2" ? "SYNCML12" : "SYNCML11";
    const std::string read_back = Peer(Concat("wbxml2xml -l ", language), wbxml);
    EXPECT_EQ(Outline(read_back), Outline(StringReplaceAll(xml, "devinf+wbxml", "devinf+xml"))) << version;
    // The device information goes as a document of its own, with the identifier of its version.
    EXPECT_THAT(wbxml, HasSubstr(Concat("\x02", version == "1.2" ? "\xA4\x03" : "\x9F\x54", "\x6A\x00\x4A")));
  }
}

TEST(SyncMLDecoder, ClosesWhatIsAlwaysEmptyAndWrapsOnlyTextualItems) {
  // SyncML, SyncBody, Final, Data with no content, an item of a binary type, and an unknown element with content.
  const auto decoded = ConvertWBXML_To_XML(Message({0x6D, 0x6B, 0x12, 0x0F,  //
                                                    0x54, 0x5A, 0x00, 0x01, 0x53, 0x03, 'x', '/',  'y',  0x00, 0x01,
                                                    0x00, 0x00, 0x01, 0x4F, 0x03, '<',  '&', 0x00, 0x01, 0x01,  //
                                                    0x7F, 0x03, 'z',  0x00, 0x01, 0x01, 0x01}));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->Xml,
            "<SyncML><SyncBody><Final></Final><Data/><Item><Meta><Type>x/y</Type></Meta><Data>&lt;&amp;</Data>"
            "</Item>z</SyncBody></SyncML>");
}

TEST(SyncMLDecoder, TakesTheVersionFromTheStringTableAndResolvesReferences) {
  // A string table naming SyncML 1.1, whatever the identifier says, and a LocURI whose text is a reference into it.
  const std::string table = std::string("-//SYNCML//DTD SyncML 1.1//EN\0card\0", 35);
  const std::string wbxml = Bytes({0x02, 0xA4, 0x01, 0x6A, static_cast<int>(table.size())}) + table +
                            Bytes({0x6D, 0x57, 0x83, 30, 0x01, 0x01});
  const auto decoded = ConvertWBXML_To_XML(wbxml);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->SyncMLVersion, "1.1");
  EXPECT_EQ(decoded->Xml, "<SyncML><LocURI>card</LocURI></SyncML>");
}

TEST(SyncMLDecoder, RefusesWhatIsCutShortOrOverrunsItsLength) {
  for (const std::string& wbxml : {Bytes({0x02, 0xA4}),                            // no header
                                   Message({0x6D, 0x03, 'a'}),                     // a string without its end
                                   Message({0x6D, 0xC3, 0x05, 'a'}),               // opaque data past the end
                                   Message({0x6D, 0x00}),                          // a page switch without its page
                                   Message({0x6D, 0x83, 0x00}),                    // a reference past the table
                                   Bytes({0x02, 0xA4, 0x01, 0x6A, 0x09, 'a'})}) {  // a table past the end
    EXPECT_FALSE(ConvertWBXML_To_XML(wbxml)) << testing::PrintToString(wbxml);
  }
}

TEST(SyncMLEncoder, WritesEmptyElementsAsPlainTokensAndSwitchesPages) {
  const std::string wbxml = SYNCML_ConvertXML_To_WBXML(
      R"(<SyncML><Meta><Type xmlns="syncml:metinf">a&lt;b</Type></Meta><Data></Data><Unknown><Data>x</Data></Unknown>)"
      R"(<Final/></SyncML>)",
      "1.2", "1.2");
  EXPECT_EQ(wbxml, Message({0x6D, 0x5A, 0x00, 0x01, 0x53, 0x03, 'a', '<', 'b', 0x00, 0x01, 0x01,  //
                            0x00, 0x00, 0x0F, 0x12, 0x01}));
}

}  // namespace
}  // namespace ombrelin
