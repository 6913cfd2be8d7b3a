// The one writer of XML. No value or name that passes through it can change the structure of the document.
#pragma once

#include <concepts>
#include <string>
#include <string_view>
#include <vector>

namespace ombrelin {

enum class XmlReader {
  Client,  ///< any strict parser: bytes that XML forbids, or that are not UTF-8, are left out
  Store,   ///< our own parser: every byte but NUL comes back exactly
  Wbxml,   ///< a WBXML encoder, which decodes no entities: texts go in CDATA where needed, and keep every byte
};

/// Builds a document or a fragment in memory, without indenting.
///
///     XmlWriter xml;
///     xml.Open("D:response").Attribute("xmlns:D", "DAV:").Element("D:href", href).Close();
class XmlWriter {
 public:
  /// Closes its element when it goes out of scope.
  class [[nodiscard]] Scope {
   public:
    explicit Scope(XmlWriter& writer) : writer_(writer) {}
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    ~Scope() { writer_.Close(); }

   private:
    XmlWriter& writer_;
  };

  /// Text that is known when the program is compiled, and so cannot have come from outside.
  struct Literal {
    consteval Literal(const char* text) : Text(text) {}
    consteval Literal(std::string_view text) : Text(text) {}
    std::string_view Text;
  };

  explicit XmlWriter(XmlReader reader = XmlReader::Client) : reader_(reader) {}

  /// Starts an element. Bytes that cannot be part of a name become "_".
  XmlWriter& Open(std::string_view name);

  /// Starts an element that ends with the returned scope.
  Scope Nest(std::string_view name) { return Scope(Open(name)); }

  /// Only directly after `Open`, `Nest` or another attribute.
  XmlWriter& Attribute(std::string_view name, std::string_view value);

  /// Ends the innermost open element with an end tag.
  XmlWriter& Close();

  /// The same, but an element without content is written as "<name/>".
  XmlWriter& CloseShort();

  XmlWriter& Text(std::string_view text);

  /// The text in a CDATA section; in several where it holds "]]>".
  XmlWriter& CData(std::string_view text);

  /// The same as Open, Text and Close, without keeping the name.
  XmlWriter& Element(std::string_view name, std::string_view text);
  XmlWriter& Element(std::string_view name, std::integral auto number) { return Element(name, std::to_string(number)); }
  XmlWriter& CDataElement(std::string_view name, std::string_view text) { return Open(name).CData(text).Close(); }
  XmlWriter& Empty(std::string_view name) { return Open(name).CloseShort(); }

  /// Fixed text, as it stands: a declaration, a line break, or elements that never vary.
  XmlWriter& Markup(Literal markup);

  /// What another writer holds, all of whose elements must be closed.
  XmlWriter& Append(const XmlWriter& fragment);

  /// What has been written so far.
  const std::string& Xml() const { return xml_; }

  /// Closes what is still open and hands over the text.
  std::string Finish();

 private:
  void EndStartTag();

  XmlReader reader_;
  std::string xml_;
  std::vector<std::string> open_;
  bool in_start_tag_ = false;
};

}  // namespace ombrelin
