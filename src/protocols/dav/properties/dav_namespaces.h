// The namespaces of DAV properties, and how the names that a request writes are matched with them.
#pragma once

#include <string>
#include <string_view>

#include "foundation/xml_document.h"

namespace ombrelin {

inline constexpr std::string_view kDavNamespace = "DAV:";
inline constexpr std::string_view kCalDAVNamespace = "urn:ietf:params:xml:ns:caldav";
inline constexpr std::string_view kCardDAVNamespace = "urn:ietf:params:xml:ns:carddav";
inline constexpr std::string_view kGroupDAVNamespace = "http://groupdav.org/";
inline constexpr std::string_view kCalendarServerNamespace = "http://calendarserver.org/ns/";
inline constexpr std::string_view kICalNamespace = "http://apple.com/ns/ical/";
inline constexpr std::string_view kCyrusNamespace = "http://cyrusimap.org/ns/";
inline constexpr std::string_view kAddressBookServerNamespace = "http://addressbookserver.org/ns/";

/// The namespace that a node's prefix is bound to by the nearest declaration; for an undeclared prefix, the namespace
/// that this server writes it for ("D" for "DAV:", "C", "V", "G", "CS", "IC"...); empty for neither.
std::string_view ResolvePrefixToNamespace(XmlNode node);

/// Whether a property node of the request names the property `local_name` of `namespace_uri`. A name without a prefix
/// that no default namespace binds names it in any namespace; one with an unknown prefix names nothing. Letter case is
/// ignored.
bool PropNameMatches(XmlNode node, std::string_view namespace_uri, std::string_view local_name);

}  // namespace ombrelin
