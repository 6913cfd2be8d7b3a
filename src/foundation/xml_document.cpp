/*
 * Wraps pugixml behind two types: the document owns the tree, and a node is a bare pointer into it
 * that becomes a pugixml handle where an operation needs one. A text is accepted only after three
 * steps in order: the parse itself, a check for a single root, and a walk that joins surrogate
 * pairs and limits the depth. That limit also bounds the recursion that later reads or writes a
 * parsed tree. The functions at the end load and save files on top of this and print parse and
 * save errors on standard output.
 */
#include "foundation/xml_document.h"

#include <algorithm>

#include <pugixml.hpp>

#include "foundation/errors.h"
#include "foundation/printf.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "foundation/xml_text.h"
#include "platform/code_pages.h"

namespace ombrelin {
namespace {

using Node = pugi::xml_node;

// No conversion of line ends or of white space. As a fragment, stray text beside the root stays visible to be refused.
constexpr unsigned kParseOptions =
    pugi::parse_cdata | pugi::parse_escapes | pugi::parse_ws_pcdata_single | pugi::parse_fragment;

constexpr int32_t kClassNotRegistered = static_cast<int32_t>(0x80040154);

bool IsText(Node node) { return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata; }

// The given node counts too, so callers pass the first candidate, not the node before it. Running
// out of siblings gives a null node.
Node NextElement(Node node) {
  while (node && node.type() != pugi::node_element) node = node.next_sibling();
  return node;
}

// Goes down depth first, so the pieces join in document order: <a>x<b>y</b>z</a> gives "xyz".
void AppendText(std::string& text, Node node) {
  for (const Node child : node.children()) {
    if (IsText(child)) {
      text += child.value();
    } else {
      AppendText(text, child);
    }
  }
}

// pugixml gives each half of a pair of surrogate references three bytes of its own.
template <typename NodeOrAttribute>
void JoinSurrogates(NodeOrAttribute holder) {
  const std::string_view value = holder.value();
  // In UTF-8 form, surrogates start with the byte ED, so a value without that byte needs no
  // rebuilding.
  if (value.find('\xED') == npos) return;
  const auto unit_at = [&](size_t at) -> char16_t {
    if (at + 3 > value.size() || value[at] != '\xED') return 0;
    // Puts a three-byte sequence back into one unit: ED A0 BD gives 0xD000 | 0x800 | 0x3D =
    // 0xD83D. Ordinary characters that start with ED come out below 0xD800 and so never pass for
    // half of a pair.
    return 0xD000 | (value[at + 1] & 0x3F) << 6 | (value[at + 2] & 0x3F);
  };
  std::string joined;
  for (size_t at = 0; at < value.size();) {
    // Near the end of the value the second unit reads as 0, which is no low surrogate, so a lone
    // high half is copied byte by byte like other text.
    const char16_t pair[] = {unit_at(at), unit_at(at + 3)};
    const bool is_pair = (pair[0] & 0xFC00) == 0xD800 && (pair[1] & 0xFC00) == 0xDC00;
    // A pair takes six bytes and becomes one character of four: the units D83D and DE00 become
    // U+1F600.
    joined += is_pair ? ToUtf8({pair, 2}) : std::string(1, value[at]);
    at += is_pair ? 6 : 1;
  }
  // Set only after the loop, because `value` is a view of the very string that this replaces.
  holder.set_value(joined.c_str());
}

// Stops, without recursing, at the first node that lies too deep.
class LoadWalker : public pugi::xml_tree_walker {
 public:
  explicit LoadWalker(bool has_references) : has_references_(has_references) {}

  bool for_each(Node& node) override {
    if (has_references_) {
      // CDATA is passed over because references are not expanded inside it.
      if (node.type() == pugi::node_pcdata) JoinSurrogates(node);
      for (const pugi::xml_attribute attribute : node.attributes()) JoinSurrogates(attribute);
    }
    // Returning false ends the traversal and makes it fail, which is how Parse learns of it. The
    // root element has depth 0, and a text node counts as one level below its element.
    return depth() <= XmlDocument::kMaxDepth;
  }

 private:
  bool has_references_;
};

// The parse options keep no comments, declarations or doctypes, so those may stand beside the
// root. A second element or stray text shows up as a sibling, and an empty document has a first
// child of no type; both fail.
bool HasOneRoot(const pugi::xml_document& document) {
  const Node first = document.first_child();
  return first.type() == pugi::node_element && !first.next_sibling();
}

XmlDocument::ParseError DescribeError(std::string_view text, const pugi::xml_parse_result& result) {
  const std::string_view before = text.substr(0, result.offset);
  // A successful parse gets here when the root check or the walk refused the document, so it needs
  // a code and description of its own. For the column, an error at offset 5 of "ab\ncd?" gives 5 -
  // 2 = 3. On the first line rfind returns npos, and subtracting that wraps round to add one, so
  // columns count from 1 there too.
  return {
      .Code = result ? pugi::status_no_document_element : result.status,
      .Line = static_cast<int>(std::ranges::count(before, '\n') + 1),
      .Column = static_cast<int>(before.size() - before.rfind('\n')),
      .Description = result ? "Not one root element, or nested too deeply" : result.description(),
  };
}

}  // namespace

std::string_view XmlNode::Name() const { return Node(node_).name(); }

std::string_view XmlNode::LocalName() const {
  const std::string_view name = Name();
  // Without a colon, find returns npos, and npos + 1 wraps to 0, which keeps the whole name.
  return name.substr(name.find(':') + 1);
}

std::string_view XmlNode::Prefix() const {
  const auto parts = SplitOnce(Name(), ":");
  return parts ? parts->first : std::string_view();
}

std::string_view XmlNode::NamespaceUri() const {
  const std::string_view prefix = Prefix();
  const std::string declaration = prefix.empty() ? "xmlns" : Concat("xmlns:", prefix);
  for (XmlNode node = *this; node; node = node.Parent()) {
    // The search goes outward from the element and ends at the first declaration. An empty one,
    // xmlns="", counts as found, so it hides a default namespace declared further out.
    if (const auto uri = node.Attribute(declaration)) return *uri;
  }
  return {};
}

std::string XmlNode::Text() const {
  std::string text;
  AppendText(text, Node(node_));
  return text;
}

std::optional<std::string> XmlNode::ChildText(std::string_view name) const {
  const XmlNode child = Child(name);
  return child ? std::optional(child.Text()) : std::nullopt;
}

std::optional<std::string_view> XmlNode::Attribute(std::string_view name) const {
  for (const pugi::xml_attribute attribute : Node(node_).attributes()) {
    if (attribute.name() == name) return attribute.value();
  }
  return std::nullopt;
}

std::vector<std::pair<std::string_view, std::string_view>> XmlNode::Attributes() const {
  std::vector<std::pair<std::string_view, std::string_view>> attributes;
  for (const auto attribute : Node(node_).attributes()) attributes.emplace_back(attribute.name(), attribute.value());
  return attributes;
}

XmlNode XmlNode::Parent() const {
  const Node parent = Node(node_).parent();
  // In pugixml the root's parent is the document node. Giving null for it ends loops over
  // ancestors at the root element.
  return XmlNode(parent.type() == pugi::node_element ? parent.internal_object() : nullptr);
}

XmlNode XmlNode::FirstChild() const { return XmlNode(NextElement(Node(node_).first_child()).internal_object()); }

XmlNode XmlNode::NextSibling() const { return XmlNode(NextElement(Node(node_).next_sibling()).internal_object()); }

XmlNode XmlNode::Child(std::string_view name) const {
  XmlNode child = FirstChild();
  while (child && child.Name() != name) child = child.NextSibling();
  return child;
}

XmlNode XmlNode::Child(std::string_view namespace_uri, std::string_view local_name) const {
  XmlNode child = FirstChild();
  while (child && (child.LocalName() != local_name || child.NamespaceUri() != namespace_uri)) {
    child = child.NextSibling();
  }
  return child;
}

std::vector<XmlNode> XmlNode::Children() const {
  std::vector<XmlNode> children;
  for (XmlNode child = FirstChild(); child; child = child.NextSibling()) children.push_back(child);
  return children;
}

std::vector<XmlNode> XmlNode::Children(std::string_view name) const {
  std::vector<XmlNode> children = Children();
  std::erase_if(children, [&](XmlNode child) { return child.Name() != name; });
  return children;
}

XmlNode XmlNode::Select(XmlWriter::Literal xpath) const {
  // The path is evaluated from this node. One that selects an attribute gives a null node, as
  // pugixml then has no node to hand out.
  return XmlNode(Node(node_).select_node(std::string(xpath.Text).c_str()).node().internal_object());
}

std::vector<XmlNode> XmlNode::SelectAll(XmlWriter::Literal xpath) const {
  pugi::xpath_node_set selected = Node(node_).select_nodes(std::string(xpath.Text).c_str());
  // pugixml does not promise an order for the set it returns, so document order has to be
  // established here.
  selected.sort();
  std::vector<XmlNode> nodes;
  for (const pugi::xpath_node& node : selected) nodes.push_back(XmlNode(node.node().internal_object()));
  return nodes;
}

XmlNode XmlNode::AppendChild(std::string_view name) {
  return XmlNode(Node(node_).append_child(std::string(name).c_str()).internal_object());
}

XmlNode XmlNode::AppendCopy(XmlNode element) {
  // The copy is deep and belongs to this node's document; the source element stays where it is.
  return XmlNode(Node(node_).append_copy(Node(element.node_)).internal_object());
}

void XmlNode::SetText(std::string_view text) {
  const std::string copy(text);  // it may point into the content that is about to go
  Node node(node_);
  node.remove_children();
  // Empty text leaves the element without children, not with an empty text node.
  if (!copy.empty()) node.append_child(pugi::node_pcdata).set_value(copy.c_str());
}

void XmlNode::SetAttribute(std::string_view name, std::string_view value) {
  Node node(node_);
  const std::string key(name);
  pugi::xml_attribute attribute = node.attribute(key.c_str());
  // An attribute that exists is reused, so it keeps its place and no name appears twice.
  if (!attribute) attribute = node.append_attribute(key.c_str());
  attribute.set_value(std::string(value).c_str());
}

void XmlNode::Remove() {
  // Clears this handle before the node is freed. Other XmlNode copies that point to it are not
  // cleared and must not be used again.
  const Node node(std::exchange(node_, nullptr));
  node.parent().remove_child(node);
}

void XmlNode::WriteTo(XmlWriter& writer) const {
  // Without this, a null node would still open an element, with an empty name.
  if (!node_) return;
  const Node node(node_);
  writer.Open(node.name());
  for (const pugi::xml_attribute attribute : node.attributes()) writer.Attribute(attribute.name(), attribute.value());
  for (const Node child : node.children()) {
    if (child.type() == pugi::node_pcdata) writer.Text(child.value());
    // Text and CDATA go to the writer by separate calls, so a CDATA section is written as one
    // again.
    if (child.type() == pugi::node_cdata) writer.CData(child.value());
    if (child.type() == pugi::node_element) XmlNode(child.internal_object()).WriteTo(writer);
  }
  writer.CloseShort();
}

// The pugixml document lives on the heap, so moving an XmlDocument leaves its nodes where they
// are, and existing XmlNode handles then depend on the new owner.
XmlDocument::XmlDocument() : document_(std::make_unique<pugi::xml_document>()) {}

XmlDocument::XmlDocument(std::string_view root_name) : XmlDocument() {
  document_->append_child(std::string(root_name).c_str());
}

// Defaulted here because the header only declares pugi::xml_document, and unique_ptr needs the
// complete type to delete it.
XmlDocument::XmlDocument(XmlDocument&&) noexcept = default;
XmlDocument& XmlDocument::operator=(XmlDocument&&) noexcept = default;
XmlDocument::~XmlDocument() = default;

std::optional<XmlDocument> XmlDocument::Parse(std::string_view text, ParseError* error) {
  XmlDocument parsed;
  // load_buffer parses a copy of its own, so the nodes do not depend on `text` after the call.
  const pugi::xml_parse_result result = parsed.document_->load_buffer(text.data(), text.size(), kParseOptions);
  // Only numeric references can produce split surrogates, so the walk leaves values alone when the
  // text has none.
  LoadWalker walker(Contains(text, "&#"));
  // The order matters: the tree is inspected only after a successful parse, and the walk, which
  // may change values, comes last.
  if (result && HasOneRoot(*parsed.document_) && parsed.document_->traverse(walker)) return parsed;
  if (error) *error = DescribeError(text, result);
  return std::nullopt;
}

XmlNode XmlDocument::Root() const { return XmlNode(document_->document_element().internal_object()); }

XmlNode XmlDocument::Select(XmlWriter::Literal xpath) const {
  // Starts at the document node, which is why a path names the root as its first step.
  return XmlNode(document_->internal_object()).Select(xpath);
}

std::vector<XmlNode> XmlDocument::SelectAll(XmlWriter::Literal xpath) const {
  return XmlNode(document_->internal_object()).SelectAll(xpath);
}

std::string XmlDocument::Xml(XmlReader reader) const {
  XmlWriter writer(reader);
  Root().WriteTo(writer);
  return writer.Finish();
}

bool MSXML_CreateDOMInstance(std::string_view caller_message) {
  static KeptSetting<bool> available([] {
    const std::string version = GetRegistryString(kStoreProviderKey, "XML Version").value_or("3");
    // Only the first character counts: "4.0" and "6.0" are refused, while "3" and a missing value
    // pass.
    return !version.starts_with('4') && !version.starts_with('6');
  });
  if (available()) return true;
  RaiseError(EventType::Error, Printf("[%d] Error creating DOM instance", kClassNotRegistered));
  if (!caller_message.empty()) WriteStandardOutput(caller_message);
  return false;
}

std::optional<XmlDocument> DOMLoad(std::string_view path, std::string_view caller_message) {
  if (!MSXML_CreateDOMInstance(caller_message)) return std::nullopt;
  const auto text = ReadFile(path);
  // Of the read failures only denied access is printed here; a missing file gives nothing without
  // a message.
  if (text.Error() == FileError::AccessDenied) {
    WriteStandardOutput(
        Printf("Error: The document \"%s\" was loaded, but the documentElement could not be accessed. There may be "
               "invalid permissions set on this object.\n",
               path));
  }
  if (!text) return std::nullopt;

  // Parse fills this in whenever it returns nothing, so the message below never prints an unset
  // error.
  XmlDocument::ParseError error;
  auto document = XmlDocument::Parse(*text, &error);
  if (!document) {
    WriteStandardOutput(Printf("Error:\nCode = 0x%x\nSource = Line : %ld; Char : %ld\nError Description = %s\n",
                               error.Code, error.Line, error.Column, error.Description));
  }
  return document;
}

FileStatus DOMSaveToFile(const XmlDocument& document, std::string_view path, const ReplaceOptions& options) {
  const FileStatus saved = ReplaceFile(path, document.Xml() + "\r\n", options);
  if (!saved) {
    WriteStandardOutput(
        Printf("Error:\nContext: Saving Index File to Folder\nCode = %08lx\nSource = %s\n", saved.Error(), path));
  }
  return saved;
}

std::string GetXMLNodeString(XmlNode node) {
  // The remark does not end the call: Text() on a null node then gives an empty string.
  if (!node) WriteStandardOutput("GetXMLNodeString: Node passed does not have a value/text\n");
  return node.Text();
}

int32_t GetXMLNodeValue(XmlNode node) { return ToInt(node.Text()); }

bool SetXMLNodeSafeText(XmlNode node, std::string_view text) {
  node.SetText(PrepareCppStringSafeForXML(text));
  // Setting text on a null node has no effect, so the check can wait until the result is returned.
  return static_cast<bool>(node);
}

XmlNode SetNodeElementTextProperty(XmlNode node, std::string_view name, std::string_view text) {
  // With a null parent the child is null as well; setting its text does nothing, and the caller
  // gets the null node back.
  XmlNode child = node.AppendChild(name);
  child.SetText(text);
  return child;
}

}  // namespace ombrelin
