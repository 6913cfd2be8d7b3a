/*
 * Checks that XML text survives escaping, writing and parsing, and that the parser turns down
 * malformed or very deep input. The writer has two modes: XmlReader::Store must give back every
 * byte, even ones that XML forbids, while the default mode drops or replaces those so that a
 * strict parser accepts the result. The last test goes through files and reads the faults from the
 * sandbox's captured output.
 */
#include <gmock/gmock.h>

#include "foundation/xml_document.h"
#include "foundation/xml_text.h"
#include "foundation/xml_writer.h"
#include "support/sandbox.h"

namespace ombrelin {
namespace {

using testing::HasSubstr;

TEST(XmlText, EscapingIsUndoneExactlyOnce) {
  EXPECT_EQ(EscapeReservedXmlCharacters("<'\x01😀&", Quotes::Escape), "&lt;&apos;&#x1;&#xd83d;&#xde00;&amp;");
  // Unescaping is one pass: &amp;lt; gives &lt; and stops there. A second pass would turn it into
  // a bare < and change stored text.
  const std::pair<const char*, const char*> cases[] = {{"&amp;lt;", "&lt;"},
                                                       {"&#38;lt;", "&lt;"},
                                                       {"&#x41;&#65;", "AA"},
                                                       {"&#xd83d;&#xde00;", "😀"},
                                                       {"& &#; &#x", "& &#; &#x"}};
  for (const auto& [escaped, plain] : cases) EXPECT_EQ(UnescapeReservedXmlCharacters(escaped), plain);
  EXPECT_EQ(UTF8_Validate("a\xC0é\xE2\x82"), "aé");
}

TEST(XmlWriter, StoredValuesComeBackByteForByte) {
  for (const std::string value : {"a\r\nb\tc", " ", "<a>&amp;\"]]>]]]>", "\x01\xFF\xED😀", "&#xd83d;&#xde00;"}) {
    XmlWriter xml(XmlReader::Store);
    xml.Open("r").Attribute("a", value).Element("text", value).CDataElement("data", value);
    // The second parse reads what Xml() wrote, so the document's own output must keep the bytes as
    // well as the writer's does.
    const auto document = XmlDocument::Parse(XmlDocument::Parse(xml.Finish())->Xml());
    ASSERT_TRUE(document);
    EXPECT_EQ(document->Root().Attribute("a"), value);
    EXPECT_EQ(document->Root().ChildText("text"), value);
    EXPECT_EQ(document->Select("r/data").Text(), value);
  }
}

TEST(XmlWriter, ClientsGetOnlyWhatAStrictParserTakes) {
  XmlWriter xml;
  xml.Element("a b><", "\x01\xFF😀\xEF\xBF\xBE").CDataElement("1", "]\x02]>").Empty("e");
  // Forbidden characters go before the CDATA text is split: without \x02 the value is ]]>, which
  // would end the section early, so it is cut between ]] and >.
  EXPECT_EQ(xml.Finish(), "<a_b__>😀</a_b__><_><![CDATA[]]]]><![CDATA[>]]></_><e/>");
}

TEST(XmlDocument, ReadsNamespacesSurrogatesAndUtf16) {
  const auto document = XmlDocument::Parse(
      "\xEF\xBB\xBF<?xml version='1.0'?>\r\n<x:a xmlns:x='DAV:' xmlns='urn:c'>\n <b>&#xd83d;&#xde00;</b> "
      "<x:b/></x:a>\r\n");
  ASSERT_TRUE(document);
  EXPECT_EQ(document->Root().Child("urn:c", "b").Text(), "😀");
  EXPECT_EQ(document->Root().Child("DAV:", "b").Name(), "x:b");
  EXPECT_EQ(document->Root().Child("none").Child("more").Text(), "");
  // The length is given because the text holds zero bytes: 2 for the byte order mark and 16 for
  // eight UTF-16 units.
  EXPECT_EQ(XmlDocument::Parse({"\xFF\xFE<\0a\0>\0\xE9\0<\0/\0a\0>\0", 18})->Root().Text(), "é");
}

TEST(XmlDocument, RefusesWhatIsNotOneShallowDocumentAndLoadsNoEntity) {
  std::string deep;
  for (int i = 0; i < 100'000; ++i) deep += "<a>";
  for (int i = 0; i < 100'000; ++i) deep += "</a>";
  for (const std::string& text : std::vector<std::string>{"", "text", "<a>", "<a></b>", "<a/><b/>", "<a/>tail", deep}) {
    EXPECT_FALSE(XmlDocument::Parse(text)) << text.substr(0, 20);
  }
  EXPECT_EQ(XmlDocument::Parse("<!DOCTYPE a [<!ENTITY e SYSTEM '/etc/passwd'>]><a>&e;</a>")->Root().Text(), "&e;");
}

TEST(XmlDocument, FilesAreSavedLoadedAndTheirFaultsPrinted) {
  Sandbox box;
  const XmlDocument document("options");
  // The literal is split because \x012 would be read as one hex escape. The control character is
  // dropped on saving, so 42 is read back.
  SetXMLNodeSafeText(SetNodeElementTextProperty(document.Root(), "n", "1"),
                     "4\x01"
                     "2");
  ASSERT_TRUE(DOMSaveToFile(document, "a.xml"));
  EXPECT_EQ(GetXMLNodeValue(DOMLoad("a.xml")->Select("//n")), 42);

  EXPECT_FALSE(DOMLoad(box.Write("b.xml", "<a>\n<b></a>")));
  EXPECT_THAT(box.Output(OutputChannel::StandardOutput), HasSubstr("Source = Line : 2;"));

  box.Configure("[Providers.Store]\n'XML Version' = '6.0'");
  EXPECT_FALSE(DOMLoad("a.xml"));
  EXPECT_THAT(box.Output(OutputChannel::EventLog), HasSubstr("Error creating DOM instance"));
}

}  // namespace
}  // namespace ombrelin
