/*
 * Builds the XML bodies of the reports about principals. Most of them fill a Multistatus, which
 * also holds the parsed request body, and return what its Finish gives; the list of searchable
 * properties needs no request and is written directly. The search looks for its criteria anywhere
 * in the body and describes each hit through a copy of the command that names that mailbox as the
 * resource.
 */
#include "protocols/dav/framework/principal_reports.h"

#include "foundation/strings.h"
#include "http/url_scheme.h"
#include "protocols/dav/properties/dav_namespaces.h"
#include "protocols/dav/properties/multistatus.h"
#include "protocols/dav/properties/property_values.h"
#include "providers/postoffices.h"

namespace ombrelin {
namespace {

// Searches depth first, the node itself before its children, and gives the first hit in document
// order or an empty node.
XmlNode FindDavElement(XmlNode node, std::string_view local_name) {
  if (PropNameMatches(node, kDavNamespace, local_name)) return node;
  for (XmlNode child = node.FirstChild(); child; child = child.NextSibling()) {
    if (XmlNode found = FindDavElement(child, local_name)) return found;
  }
  return {};
}

/// The text to search the mailbox names for: what the client matches, up to an "@".
std::string MatchText(const Multistatus& answer) {
  const XmlDocument* body = answer.Body();
  if (!body) return {};
  const XmlNode search = FindDavElement(body->Root(), "property-search");
  const XmlNode match = search ? FindDavElement(search, "match") : XmlNode();
  return std::string(Trim(TerminateAtChar(match.Text(), '@')));
}

bool AppliesToCollection(const Multistatus& answer) {
  const XmlDocument* body = answer.Body();
  return body && FindDavElement(body->Root(), "apply-to-principal-collection-set");
}

void WritePrincipalProperties(Multistatus& answer, const MESSAGECOMMANDPACK& command, std::string_view mailbox) {
  // The copy makes the mailbox the resource for the property writers, while the href is still
  // built from the caller's command.
  MESSAGECOMMANDPACK principal = command;
  principal.Resource.ResourceMailbox = mailbox;
  principal.Resource.ResourcePostoffice = command.Postoffice;
  answer.ReportPrincipal({.Class = ObjectClass::Collection,
                          .Href = HrefOf(FormatUserPrincipalURL(command, mailbox)),
                          .Name = GetPrincipalUserName(mailbox, command.Postoffice)},
                         principal);
}

}  // namespace

std::string PrincipalPropertySearch(const RequestAttributes& attributes, const MESSAGECOMMANDPACK& command) {
  Multistatus answer(attributes, command, QueryType::PrincipalPropertySearch, MultistatusRoot::Report);
  // A search of the whole postoffice needs the element in the body or the URL of the collection.
  // For other URLs the match text is not read and the resource's own principal is the answer.
  if (AppliesToCollection(answer) || attributes.IsPrincipalCollection) {
    const std::string match = MatchText(answer);
    for (auto mailbox = MailboxFindFirst(command.Postoffice); mailbox; mailbox = MailboxFindNext(*mailbox)) {
      if (ContainsNoCase(mailbox->Mailbox, match)) WritePrincipalProperties(answer, command, mailbox->Mailbox);
    }
  } else {
    WritePrincipalProperties(answer, command, ResourceUserName(command));
  }
  return answer.Finish();
}

std::string ExpandPropertyReport(const RequestAttributes& attributes, const MESSAGECOMMANDPACK& command) {
  Multistatus answer(attributes, command, QueryType::Propfind, MultistatusRoot::Report);
  answer.ReportHref(HrefOf(FormatUserPrincipalURL(command, ResourceUserName(command))));
  return answer.Finish();
}

std::string PrincipalSearchPropertySet() {
  XmlWriter xml;
  xml.Markup("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
  xml.Open("D:principal-search-property-set")
      .Attribute("xmlns:D", kDavNamespace)
      .Attribute("xmlns:C", kCalDAVNamespace)
      .Attribute("xmlns:CS", kCalendarServerNamespace);
  // The properties go inside the root element, so this call has to stay between Open and Close.
  WritePrincipalSearchProperties(xml);
  xml.Close().Markup("\r\n");
  return xml.Finish();
}

std::string EmptyReport(const RequestAttributes& attributes, const MESSAGECOMMANDPACK& command) {
  return Multistatus(attributes, command, QueryType::Propfind, MultistatusRoot::Report).Finish();
}

}  // namespace ombrelin
