// The filter of a calendar-query, taken apart.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundation/xml_document.h"
#include "platform/clock.h"

namespace ombrelin {

/// Whether a query asks for a kind of component.
enum class Wanted { NotSaid = -1, No = 0, Yes = 1 };

struct DAVQUERY {
  std::optional<std::string> UID{};  ///< a text-match on UID
  std::optional<std::string> ID{};   ///< a text-match on ID
  std::optional<FileTime> RangeStart{};
  std::optional<FileTime> RangeEnd{};
  Wanted VEvent = Wanted::NotSaid;
  Wanted VTodo = Wanted::NotSaid;
  bool TextMatch = false;
  bool TimeRange = false;
  bool AlarmRange = false;  ///< the time-range is that of a VALARM filter: when the item's alarms go off
  bool ComponentFilter = false;
};

/// Reads a CalDAV "filter" element, or any element below it, into the query. False when it is none of the
/// elements that a filter holds.
bool DAVQuery_Parse(const XmlNode& filter, DAVQUERY& query);

/// Reads the children of a filter element, and theirs in turn. Names are compared without their prefixes.
void EnumNestedFilters(const XmlNode& parent, DAVQUERY& query);

/// Whether an item passes the query's text matches: the id (any case) and the UID, where both are given.
bool DAVQueryMatch_Basic(const DAVQUERY& query, std::string_view item_id, std::string_view uid);

/// The first element of that namespace and local name, in document order, whatever prefix it is written with (one
/// left undeclared counts as this server would write it); null
/// when there is none.
XmlNode FindNamespacedElement(const XmlNode& root, std::string_view namespace_uri, std::string_view local_name);

}  // namespace ombrelin
