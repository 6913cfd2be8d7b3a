#include "protocols/dav/caldav/dav_query.h"

#include "protocols/dav/properties/dav_namespaces.h"

namespace ombrelin {

XmlNode FindNamespacedElement(const XmlNode& root, std::string_view namespace_uri, std::string_view local_name) {
  if (root.LocalName() == local_name && ResolvePrefixToNamespace(root) == namespace_uri) return root;
  for (const XmlNode& child : root.Children()) {
    if (const XmlNode found = FindNamespacedElement(child, namespace_uri, local_name)) return found;
  }
  return {};
}

}  // namespace ombrelin
