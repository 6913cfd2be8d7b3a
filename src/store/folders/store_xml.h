// Loading the small XML files that lie beside a folder's items.
#pragma once

#include <optional>
#include <string_view>

#include "foundation/xml_document.h"

namespace ombrelin {

/// Whether the store's XML files can be read at all. When not, that has been reported.
bool StoreXmlIsAvailable();

/// The document; nothing when the file is missing, unreadable or not XML.
std::optional<XmlDocument> LoadStoreXml(std::string_view path);

}  // namespace ombrelin
