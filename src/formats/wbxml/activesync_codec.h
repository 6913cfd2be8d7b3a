// ActiveSync bodies between WBXML and XML text. The protocol uses a small part of WBXML: no string
// table, no attributes, no entities. Every function may be called from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "formats/wbxml/activesync_code_pages.h"

namespace ombrelin {

/// The namespaces an answer may use, and their code pages.
class AS_PageSet {
 public:
  using Pages = std::map<std::string_view, AS_CodePage>;

  /// Lets elements with the page's prefix be encoded.
  void Add(AS_CodePage page) { pages_.emplace(NamespaceName(page), page); }

  /// The page of a namespace; AirSync for one that is not in the set.
  AS_CodePage PageOf(std::string_view name) const;

  /// In name order.
  const Pages& Entries() const { return pages_; }

 private:
  Pages pages_;
};

struct WbxmlEncoding {
  std::string_view Version = "1.3";
  /// Texts go as opaque data instead of inline strings.
  bool Opaque = false;
  /// Room for the whole output is taken at the start instead of as it grows.
  bool LargeMemory = true;
  /// The protocol version of the client, whose answer holds only the elements that it knows; none for all.
  std::optional<double> ClientVersion;
};

/// A tag's place in the vocabulary.
struct WbxmlToken {
  AS_CodePage Page = AS_CodePage::AirSync;
  std::uint8_t Tag = 0;
};

/// The token for "Prefix:Name", or for "Name" in the default namespace; none when that page lacks it.
std::optional<WbxmlToken> GetWBXMLByte(const AS_PageSet& page_set, std::string_view default_namespace,
                                       std::string_view qualified_name);

/// The document as XML without declaration or prefixes, every text in CDATA and byte for byte. An
/// unknown element vanishes with its text. None when there is no data, when a string, opaque data or
/// page switch is cut short, or when the last element is unknown.
std::optional<std::string> WBXML_To_XML(std::string_view data);

/// `xml` as a WBXML document. Texts are taken as they stand: entities are not decoded, and white space
/// after a start tag is a text. An element that its page lacks is dropped whole, with a warning, and so is one whose
/// prefix names a page outside the set; one that the client's version lacks is dropped whole without one.
std::string XML_To_WBXML(std::string_view xml, const AS_PageSet& page_set, std::string_view default_namespace,
                         const WbxmlEncoding& encoding = {});

}  // namespace ombrelin
