#include <vector>

#include "formats/wbxml/activesync_codec.h"
#include "foundation/xml_writer.h"

namespace ombrelin {
namespace {

// Version, public id, charset and the length of a string table that is always empty.
constexpr std::size_t kHeaderLength = 4;

class Decoder {
 public:
  explicit Decoder(std::string_view tokens) : reader_(tokens) {}

  std::optional<std::string> Run() {
    while (const auto byte = reader_.Byte()) {
      if (!Step(WBXMLByte{*byte})) return std::nullopt;
    }
    if (!last_element_known_) return std::nullopt;
    // Elements that the client left open stay open: a body that was cut short must not parse.
    return xml_.Xml();
  }

 private:
  bool Step(WBXMLByte token) {
    if (token.Raw == kWbxmlOpaque) return Text(reader_.Opaque());
    switch (token.Tag()) {
      case kWbxmlInlineString:
        return Text(reader_.InlineString());
      case kWbxmlSwitchPage:
        return SwitchPage();
      case kWbxmlEnd:
        End();
        return true;
      default:
        Element(token);
        return true;
    }
  }

  bool Text(std::optional<std::string_view> text) {
    if (!text) return false;
    if (open_is_known_.empty() || open_is_known_.back()) xml_.CData(*text);
    return true;
  }

  bool SwitchPage() {
    const auto page = reader_.Byte();
    if (page) CurrentPage() = static_cast<AS_CodePage>(*page);
    return page.has_value();
  }

  void End() {
    in_attributes_ = false;
    if (open_is_known_.empty()) return;
    if (open_is_known_.back()) xml_.Close();
    open_is_known_.pop_back();
  }

  void Element(WBXMLByte token) {
    if (token.HasAttributes()) in_attributes_ = true;
    const WbxmlTagTable* table = ActiveSyncCodePages().GetCodePage(CurrentPage());
    const auto name = table != nullptr ? table->GetTagNameFromByte(token.Tag()) : std::nullopt;
    last_element_known_ = name.has_value();
    if (token.HasContent()) {
      open_is_known_.push_back(name.has_value());
      if (name) xml_.Open(*name);
    } else if (name) {
      xml_.Empty(*name);
    }
  }

  AS_CodePage& CurrentPage() { return in_attributes_ ? attribute_page_ : page_; }

  WbxmlReader reader_;
  XmlWriter xml_{XmlReader::Wbxml};
  AS_CodePage page_ = AS_CodePage::AirSync;
  AS_CodePage attribute_page_ = AS_CodePage::AirSync;
  bool in_attributes_ = false;
  bool last_element_known_ = true;
  std::vector<bool> open_is_known_;
};

}  // namespace

std::optional<std::string> WBXML_To_XML(std::string_view data) {
  if (data.empty()) return std::nullopt;
  if (data.size() <= kHeaderLength) return std::string();
  return Decoder(data.substr(kHeaderLength)).Run();
}

}  // namespace ombrelin
