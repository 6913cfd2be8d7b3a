// Writing, encoding and decoding the bodies that dominate a sync.
#include <benchmark/benchmark.h>

#include "formats/wbxml/activesync_codec.h"
#include "foundation/xml_document.h"

namespace ombrelin {
namespace {

// Each round handles one window, so both benchmarks multiply their rounds by this to report
// messages per second.
constexpr int kWindowSize = 100;

std::string EncodeWindow(std::string_view body) {
  AS_PageSet pages;
  for (const auto page : {AS_CodePage::AirSync, AS_CodePage::AirSyncBase, AS_CodePage::Email}) pages.Add(page);
  XmlWriter xml(XmlReader::Wbxml);
  // These four elements stay open around all the messages. Nothing here closes them by hand, which
  // leaves that to Finish.
  xml.Open("Sync").Open("Collections").Open("Collection").Open("Commands");
  for (int i = 0; i < kWindowSize; ++i) {
    // Add and ApplicationData have no Close of their own: the two guards end them when they leave
    // scope. Locals go in reverse order, so data ends the inner element before add ends the outer
    // one.
    const auto add = xml.Nest("Add");
    xml.Element("ServerId", "0123456789ABCDEF0123456789ABCDEF.MAI");
    const auto data = xml.Nest("ApplicationData");
    for (const auto* name : {"Email:To", "Email:From", "Email:Subject", "Email:DateReceived", "Email:DisplayTo",
                             "Email:ThreadTopic", "Email:MessageClass", "Email:ContentClass"}) {
      xml.CDataElement(name, "\"Jo Example\" <jo@example.test>");
    }
    xml.Element("Email:Importance", 1).Element("Email:Read", 0).Element("Email:InternetCPID", 20127);
    xml.Open("AirSyncBase:Body").Element("AirSyncBase:Type", 2).CDataElement("AirSyncBase:Data", body).Close();
  }
  return XML_To_WBXML(xml.Finish(), pages, "AirSync");
}

std::string HtmlBody(std::size_t size) {
  // Whole lines of 46 bytes are added, so the result can pass the size asked for: 500 gives 11
  // lines, or 506 bytes.
  std::string body;
  while (body.size() < size) body += "<p>A line of a message &amp; its markup.</p>\r\n";
  return body;
}

void WriteAndEncodeMessages(benchmark::State& state) {
  const std::string body = HtmlBody(state.range());
  for ([[maybe_unused]] auto round : state) benchmark::DoNotOptimize(EncodeWindow(body));
  state.SetItemsProcessed(state.iterations() * kWindowSize);
}
BENCHMARK(WriteAndEncodeMessages)->Arg(500)->Arg(50'000);

void DecodeAndParseMessages(benchmark::State& state) {
  // Encoded once before the loop, so that only decoding and parsing are timed.
  const std::string window = EncodeWindow(HtmlBody(state.range()));
  for ([[maybe_unused]] auto round : state) benchmark::DoNotOptimize(XmlDocument::Parse(*WBXML_To_XML(window)));
  state.SetItemsProcessed(state.iterations() * kWindowSize);
}
BENCHMARK(DecodeAndParseMessages)->Arg(500)->Arg(50'000);

}  // namespace
}  // namespace ombrelin
