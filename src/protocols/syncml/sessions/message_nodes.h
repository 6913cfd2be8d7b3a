// Reading the parts of a SyncML message that every command has. Paths are matched in code, never in an XPath built
// from the client's text, and an element in the SyncML default namespace is found by its plain name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/xml_document.h"

namespace ombrelin {

/// The text of `node`'s child `Source` (or `Target`) `LocURI`; empty when absent.
std::string GetLocURIValue(XmlNode node, std::string_view child);
std::string GetSourceURI(XmlNode node);
std::string GetTargetURI(XmlNode node);

/// Whether the element belongs to the meta-information vocabulary: no `xmlns`, an empty one, or "syncml:metinf".
bool IsSyncMLMetInfo(XmlNode element);
/// The same for device information and "syncml:devinf".
bool IsSyncMLDevInfo(XmlNode element);

/// The text of `node`'s `Meta` `Type` (or `Format`), when that element is meta-information; empty otherwise.
std::string GetMetaTypeValue(XmlNode node);
std::string GetMetaFormatValue(XmlNode node);

/// The element of the list whose child `child` holds `value`, in any letter case.
XmlNode FindXMLNodeByValue(const std::vector<XmlNode>& nodes, std::string_view child, std::string_view value);

/// The text of a child, not trimmed; empty when absent.
std::string ChildString(XmlNode node, std::string_view child);

/// Whether any element below `node` (at any depth) has this name.
bool HasDescendant(XmlNode node, std::string_view name);

/// The first element below `node`, at any depth, with this name.
XmlNode FindDescendant(XmlNode node, std::string_view name);

}  // namespace ombrelin
