/*
 * Hands the XML layer one shared message text, both when its presence is tested and when a file is
 * loaded.
 */
#include "store/folders/store_xml.h"

namespace ombrelin {
namespace {

constexpr std::string_view kIncompatibleXml =
    "Tessaroute Folder Indexing Library is not compatible with the version of XML installed on this computer";

}  // namespace

bool StoreXmlIsAvailable() { return MSXML_CreateDOMInstance(kIncompatibleXml); }

std::optional<XmlDocument> LoadStoreXml(std::string_view path) { return DOMLoad(path, kIncompatibleXml); }

}  // namespace ombrelin
