#include "protocols/dav/properties/multistatus.h"

#include "foundation/strings.h"
#include "protocols/dav/properties/dav_namespaces.h"
#include "protocols/dav/properties/dav_properties.h"
#include "protocols/dav/properties/property_values.h"

namespace ombrelin {
namespace {

/// Longer ids cannot be an item's, and are not described.
constexpr size_t kMaxItemIdLength = 63;

/// The first element of that local name, the document's root first.
XmlNode FindElement(XmlNode node, std::string_view local_name) {
  if (EqualsNoCase(node.LocalName(), local_name)) return node;
  for (XmlNode child = node.FirstChild(); child; child = child.NextSibling()) {
    if (XmlNode found = FindElement(child, local_name)) return found;
  }
  return {};
}

XmlNode DavChild(XmlNode node, std::string_view local_name) {
  for (XmlNode child = node.FirstChild(); child; child = child.NextSibling()) {
    if (PropNameMatches(child, kDavNamespace, local_name)) return child;
  }
  return {};
}

}  // namespace

std::string_view QueryTypeName(QueryType query) {
  switch (query) {
    case QueryType::CalendarQuery:
      return "calendar-query";
    case QueryType::CalendarMultiget:
      return "calendar-multiget";
    case QueryType::AddressbookQuery:
      return "addressbook-query";
    case QueryType::AddressbookMultiget:
      return "addressbook-multiget";
    case QueryType::PrincipalPropertySearch:
      return "principal-property-search";
    default:
      return "propfind";
  }
}

Multistatus::Multistatus(const RequestAttributes& attributes, const MESSAGECOMMANDPACK& command, QueryType query,
                         MultistatusRoot root)
    : attributes_(attributes), command_(command) {
  if (!Trim(command.Body).empty()) body_ = XmlDocument::Parse(command.Body);
  if (body_) query_node_ = FindElement(body_->Root(), QueryTypeName(query));
  if (query_node_) {
    if (const XmlNode prop = DavChild(query_node_, "prop")) {
      asks_ = Asks::Named;
      requested_ = ResolveRequestedProperties(prop, command.Resource);
    } else if (DavChild(query_node_, "propname")) {
      asks_ = Asks::Names;
    } else {
      asks_ = DavChild(query_node_, "allprop") ? Asks::All : Asks::Nothing;
    }
  }
  xml_.Markup("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
  xml_.Open("D:multistatus")
      .Attribute("xmlns:D", kDavNamespace)
      .Attribute("xmlns:C", kCalDAVNamespace)
      .Attribute("xmlns:V", kCardDAVNamespace)
      .Attribute("xmlns:CARDDAV", kCardDAVNamespace)
      .Attribute("xmlns:G", kGroupDAVNamespace)
      .Attribute("xmlns:CS", kCalendarServerNamespace)
      .Attribute("xmlns:IC", kICalNamespace)
      .Attribute("xmlns:CY", kCyrusNamespace);
  if (root == MultistatusRoot::Report) xml_.Attribute("xmlns:E", kAddressBookServerNamespace);
  xml_.Markup("\r\n");
}

bool Multistatus::Report(const DavEntry& entry) { return Write(entry, command_); }

bool Multistatus::ReportPrincipal(const DavEntry& entry, const MESSAGECOMMANDPACK& principal) {
  return Write(entry, principal);
}

void Multistatus::ReportHref(std::string_view href) {
  const auto response = xml_.Nest("D:response");
  xml_.Element("D:href", href);
  ++count_;
}

void Multistatus::ReportStatus(std::string_view href, std::string_view status, std::string_view dav_condition,
                               std::string_view description) {
  const auto response = xml_.Nest("D:response");
  xml_.Element("D:href", href);
  xml_.Element("D:status", status);
  if (!dav_condition.empty()) {
    const auto error = xml_.Nest("D:error");
    xml_.Empty(Concat("D:", dav_condition));
  }
  if (!description.empty()) xml_.Open("D:responsedescription").Attribute("xml:lang", "en").Text(description).Close();
  ++count_;
}

bool Multistatus::Write(const DavEntry& entry, const MESSAGECOMMANDPACK& command) {
  if (EntryItemId(entry).size() > kMaxItemIdLength || entry.Href.empty()) return false;
  const PropertyRequest request{attributes_, command, entry};
  const bool is_stranger = command.AuthState != CredentialState::Authenticated;

  // The frame of a response as it stands, with only the href and the properties written through the checks of the
  // writer: a listing writes one for each of its thousands of entries.
  xml_.Markup("<D:response><D:href>").Text(entry.Href).Markup("</D:href><D:propstat><D:prop>");
  missing_.clear();
  switch (asks_) {
    case Asks::Named:
      for (const RequestedProperty& property : requested_) {
        const bool found = is_stranger ? Generic_FetchProp_UnAuthenticated(request, property, xml_)
                                       : Generic_FetchProp(request, property, xml_);
        if (!found) missing_.push_back(&property);
      }
      break;
    case Asks::Names:
      if (!is_stranger) Generic_FetchAllPropNames(request, xml_);
      break;
    case Asks::All:
      if (!is_stranger) Generic_FetchAllProps(request, xml_, &fixed_);
      break;
    case Asks::Nothing:
      break;
  }
  xml_.Markup("</D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat>");
  if (!missing_.empty()) {
    xml_.Markup("<D:propstat><D:prop>");
    for (const RequestedProperty* property : missing_) xml_.Append(property->Missing);
    xml_.Markup("</D:prop><D:status>HTTP/1.1 404 Not Found</D:status></D:propstat>");
  }
  xml_.Markup("</D:response>");
  ++count_;
  return true;
}

std::string Multistatus::Finish() {
  xml_.Close().Markup("\r\n");
  return xml_.Finish();
}

}  // namespace ombrelin
