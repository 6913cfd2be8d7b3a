// Finding the elements of a report's body by their namespace, whatever prefix the client wrote them with.
#pragma once

#include <string_view>

#include "foundation/xml_document.h"

namespace ombrelin {

/// The first element of that namespace and local name, in document order, whatever prefix it is written with (one
/// left undeclared counts as this server would write it); null when there is none.
XmlNode FindNamespacedElement(const XmlNode& root, std::string_view namespace_uri, std::string_view local_name);

}  // namespace ombrelin
