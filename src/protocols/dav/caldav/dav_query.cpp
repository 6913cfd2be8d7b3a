#include "protocols/dav/caldav/dav_query.h"

#include "foundation/dates.h"
#include "foundation/strings.h"
#include "protocols/dav/properties/dav_namespaces.h"

namespace ombrelin {
namespace {

void DAVQuery_SetEventTypeCriteria(std::string_view name, DAVQUERY& query) {
  if (EqualsNoCase(name, "VTODO")) {
    query.VTodo = Wanted::Yes;
    if (query.VEvent == Wanted::NotSaid) query.VEvent = Wanted::No;
  } else if (EqualsNoCase(name, "VEVENT")) {
    query.VEvent = Wanted::Yes;
    if (query.VTodo == Wanted::NotSaid) query.VTodo = Wanted::No;
  } else if (EqualsNoCase(name, "VCALENDAR")) {
    query.VEvent = query.VTodo = Wanted::NotSaid;
  }
  query.ComponentFilter = true;
}

void DAVQuery_SetTextMatchCriteria(std::string_view property, std::string_view text, DAVQUERY& query) {
  if (EqualsNoCase(property, "UID")) {
    query.UID = text;
  } else if (EqualsNoCase(property, "ID")) {
    query.ID = text;
  } else {
    return;
  }
  query.TextMatch = true;
}

void DAVQuery_SetDateRangeCriteria(const XmlNode& range, DAVQUERY& query) {
  const auto start = range.Attribute("start");
  if (!start) return;
  query.RangeStart = ConvertVCALTimetoFILETIME(*start);
  if (const auto end = range.Attribute("end")) query.RangeEnd = ConvertVCALTimetoFILETIME(*end);
  query.TimeRange = query.RangeStart || query.RangeEnd;
}

}  // namespace

bool DAVQuery_Parse(const XmlNode& filter, DAVQUERY& query) {
  const std::string_view name = filter.LocalName();
  if (name == "filter") {
    EnumNestedFilters(filter, query);
  } else if (name == "comp-filter") {
    const auto component = filter.Attribute("name");
    if (!component) return true;
    DAVQuery_SetEventTypeCriteria(*component, query);
    const bool had_range = query.TimeRange;
    EnumNestedFilters(filter, query);
    if (EqualsNoCase(*component, "VALARM") && query.TimeRange && !had_range) query.AlarmRange = true;
  } else if (name == "prop-filter") {
    const auto property = filter.Attribute("name");
    if (!property) return true;
    for (const XmlNode& match : filter.Children()) {
      if (match.LocalName() == "text-match") DAVQuery_SetTextMatchCriteria(*property, Trim(match.Text()), query);
    }
  } else if (name == "time-range") {
    DAVQuery_SetDateRangeCriteria(filter, query);
  } else {
    return false;
  }
  return true;
}

void EnumNestedFilters(const XmlNode& parent, DAVQUERY& query) {
  for (const XmlNode& child : parent.Children()) DAVQuery_Parse(child, query);
}

bool DAVQueryMatch_Basic(const DAVQUERY& query, std::string_view item_id, std::string_view uid) {
  if (!query.TextMatch) return true;
  if (query.ID && !item_id.empty() && !EqualsNoCase(item_id, *query.ID)) return false;
  return !query.UID || uid.empty() || uid == *query.UID;
}

XmlNode FindNamespacedElement(const XmlNode& root, std::string_view namespace_uri, std::string_view local_name) {
  if (root.LocalName() == local_name && ResolvePrefixToNamespace(root) == namespace_uri) return root;
  for (const XmlNode& child : root.Children()) {
    if (const XmlNode found = FindNamespacedElement(child, namespace_uri, local_name)) return found;
  }
  return {};
}

}  // namespace ombrelin
