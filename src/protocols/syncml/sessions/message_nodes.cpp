#include "protocols/syncml/sessions/message_nodes.h"

#include "foundation/strings.h"

namespace ombrelin {
namespace {

bool InVocabulary(XmlNode element, std::string_view vocabulary) {
  if (!element) return false;
  const auto declared = element.Attribute("xmlns");
  return !declared || declared->empty() || *declared == vocabulary;
}

std::string MetaValue(XmlNode node, std::string_view name) {
  const XmlNode element = node.Child("Meta").Child(name);
  return IsSyncMLMetInfo(element) ? element.Text() : std::string();
}

}  // namespace

std::string GetLocURIValue(XmlNode node, std::string_view child) { return node.Child(child).Child("LocURI").Text(); }
std::string GetSourceURI(XmlNode node) { return GetLocURIValue(node, "Source"); }
std::string GetTargetURI(XmlNode node) { return GetLocURIValue(node, "Target"); }

bool IsSyncMLMetInfo(XmlNode element) { return InVocabulary(element, "syncml:metinf"); }
bool IsSyncMLDevInfo(XmlNode element) { return InVocabulary(element, "syncml:devinf"); }

std::string GetMetaTypeValue(XmlNode node) { return MetaValue(node, "Type"); }
std::string GetMetaFormatValue(XmlNode node) { return MetaValue(node, "Format"); }

XmlNode FindXMLNodeByValue(const std::vector<XmlNode>& nodes, std::string_view child, std::string_view value) {
  for (const XmlNode& node : nodes) {
    if (const auto text = node.ChildText(child); text && EqualsNoCase(*text, value)) return node;
  }
  return {};
}

std::string ChildString(XmlNode node, std::string_view child) { return node.ChildText(child).value_or(""); }

XmlNode FindDescendant(XmlNode node, std::string_view name) {
  for (XmlNode child = node.FirstChild(); child; child = child.NextSibling()) {
    if (child.Name() == name) return child;
    if (XmlNode found = FindDescendant(child, name)) return found;
  }
  return {};
}

bool HasDescendant(XmlNode node, std::string_view name) { return static_cast<bool>(FindDescendant(node, name)); }

}  // namespace ombrelin
