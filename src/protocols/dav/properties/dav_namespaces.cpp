#include "protocols/dav/properties/dav_namespaces.h"

#include "foundation/strings.h"

namespace ombrelin {
namespace {

struct DefaultPrefix {
  std::string_view Prefix;
  std::string_view Namespace;
};

constexpr DefaultPrefix kDefaultPrefixes[] = {
    {"D", kDavNamespace},           {"C", kCalDAVNamespace},   {"V", kCardDAVNamespace},
    {"CARDDAV", kCardDAVNamespace}, {"G", kGroupDAVNamespace}, {"CS", kCalendarServerNamespace},
    {"IC", kICalNamespace},         {"CY", kCyrusNamespace},   {"E", kAddressBookServerNamespace},
};

}  // namespace

std::string_view ResolvePrefixToNamespace(XmlNode node) {
  if (const std::string_view bound = node.NamespaceUri(); !bound.empty()) return bound;
  const std::string_view prefix = node.Prefix();
  if (prefix.empty()) return {};
  for (const DefaultPrefix& known : kDefaultPrefixes) {
    if (EqualsNoCase(known.Prefix, prefix)) return known.Namespace;
  }
  return {};
}

bool PropNameMatches(XmlNode node, std::string_view namespace_uri, std::string_view local_name) {
  if (!EqualsNoCase(node.LocalName(), local_name)) return false;
  const std::string_view resolved = ResolvePrefixToNamespace(node);
  if (resolved.empty()) return node.Prefix().empty();
  return EqualsNoCase(resolved, namespace_uri);
}

}  // namespace ombrelin
