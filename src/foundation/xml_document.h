// Parsed XML. Text and CDATA stay byte-exact, names are matched as written (prefix and case), and no entity is ever
// loaded. A document may be read by many threads, or changed by one.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/xml_writer.h"
#include "platform/file.h"

namespace pugi {
class xml_document;
struct xml_node_struct;
}  // namespace pugi

namespace ombrelin {

/// An element of a document, valid as long as the document is. Every operation on a null node is harmless and gives a
/// null node or an empty value, so that steps can be chained.
class XmlNode {
 public:
  XmlNode() = default;

  explicit operator bool() const { return node_ != nullptr; }
  bool operator==(const XmlNode&) const = default;

  std::string_view Name() const;
  std::string_view LocalName() const;

  /// Without its colon.
  std::string_view Prefix() const;

  /// What the nearest declaration binds the element's prefix, or the lack of one, to.
  std::string_view NamespaceUri() const;

  /// All text and CDATA below the element, joined and not trimmed. White space between elements is no text.
  std::string Text() const;

  /// The text of the first child of that name; nothing without such a child.
  std::optional<std::string> ChildText(std::string_view name) const;

  std::optional<std::string_view> Attribute(std::string_view name) const;

  /// Names and values in document order, namespace declarations too.
  std::vector<std::pair<std::string_view, std::string_view>> Attributes() const;

  XmlNode Parent() const;
  XmlNode FirstChild() const;
  XmlNode NextSibling() const;
  XmlNode Child(std::string_view name) const;
  XmlNode Child(std::string_view namespace_uri, std::string_view local_name) const;
  std::vector<XmlNode> Children() const;
  std::vector<XmlNode> Children(std::string_view name) const;

  /// The elements that an XPath selects, in document order. The path is a literal: values are compared in code.
  XmlNode Select(XmlWriter::Literal xpath) const;
  std::vector<XmlNode> SelectAll(XmlWriter::Literal xpath) const;

  XmlNode AppendChild(std::string_view name);
  XmlNode AppendCopy(XmlNode element);

  /// Replaces all content. The text ends at a NUL.
  void SetText(std::string_view text);

  void SetAttribute(std::string_view name, std::string_view value);

  /// Takes the element out of its document, which voids every node that refers to it or to its content.
  void Remove();

  /// Writes the element with all it holds.
  void WriteTo(XmlWriter& writer) const;

 private:
  friend class XmlDocument;
  explicit XmlNode(pugi::xml_node_struct* node) : node_(node) {}

  pugi::xml_node_struct* node_ = nullptr;
};

class XmlDocument {
 public:
  /// Deeper nesting is refused, so that walking a document by recursion is safe.
  static constexpr int kMaxDepth = 256;

  struct ParseError {
    int Code = 0;
    int Line = 0;
    int Column = 0;
    std::string Description;
  };

  /// A document of one empty element.
  explicit XmlDocument(std::string_view root_name);
  XmlDocument(XmlDocument&&) noexcept;
  XmlDocument& operator=(XmlDocument&&) noexcept;
  ~XmlDocument();

  /// Nothing unless the text is XML with one root element. UTF-16 and declared Latin-1 are turned into UTF-8.
  static std::optional<XmlDocument> Parse(std::string_view text, ParseError* error = nullptr);

  XmlNode Root() const;

  /// As `XmlNode::Select`, but from above the root: "Root/Child", "//Any".
  XmlNode Select(XmlWriter::Literal xpath) const;
  std::vector<XmlNode> SelectAll(XmlWriter::Literal xpath) const;

  /// The root element as text, without a declaration.
  std::string Xml(XmlReader reader = XmlReader::Store) const;

 private:
  XmlDocument();

  std::unique_ptr<pugi::xml_document> document_;
};

/// Whether documents are to be had: an "XML Version" of 4 or 6 asks for a DOM that the server does not have. That is
/// reported to the event log, and `caller_message` printed.
bool MSXML_CreateDOMInstance(std::string_view caller_message = {});

/// Nothing when the file is missing or is not XML. A parse error is printed on standard output.
std::optional<XmlDocument> DOMLoad(std::string_view path, std::string_view caller_message = {});

/// Replaces the file, safely. A failure is printed on standard output.
[[nodiscard]] FileStatus DOMSaveToFile(const XmlDocument& document, std::string_view path,
                                       const ReplaceOptions& options = {});

/// The node's text; a null node is remarked on standard output.
std::string GetXMLNodeString(XmlNode node);

/// The node's text as a decimal number; 0 when it is none.
int32_t GetXMLNodeValue(XmlNode node);

/// Sets the text, less the control bytes that XML forbids. False for a null node.
bool SetXMLNodeSafeText(XmlNode node, std::string_view text);

/// Appends a child with that text, even when there is one of the name.
XmlNode SetNodeElementTextProperty(XmlNode node, std::string_view name, std::string_view text);

}  // namespace ombrelin
