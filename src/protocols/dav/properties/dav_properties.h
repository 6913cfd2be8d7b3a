// The property engine: each property that a DAV answer can carry, when it is answered, and its value.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "formats/vdata/time_zone.h"
#include "foundation/xml_document.h"
#include "foundation/xml_writer.h"
#include "http/request_attributes.h"
#include "protocols/dav/framework/data_selection.h"
#include "protocols/dav/properties/dav_entry.h"

namespace ombrelin {

/// A property that the request names, matched once with those the engine knows, so that a listing of many entries
/// does not match every name again for each. Borrows the request's body.
struct RequestedProperty {
  XmlNode Node;
  /// The engine's properties that the name matches, in the engine's order: the first that has a value for an entry
  /// writes it.
  std::vector<uint8_t> Candidates;
  /// Which of the few that a stranger may see it is; 0 for none.
  uint8_t StrangersProperty = 0;
  /// Its empty element for the 404 list.
  XmlWriter Missing;
  /// What a "calendar-data" or "address-data" element asks of each item's text; nothing for another property, and for
  /// an element that cannot be read, which gets the whole text.
  std::optional<DataSelection> Selection;
  /// The zone of the floating times of a calendar-data element that expands occurrences or limits them: the resource
  /// mailbox's.
  TQ_VCAL_TZ OwnerZone;
};

/// The entry whose properties are being written, and the request that asks for them.
struct PropertyRequest {
  const RequestAttributes& Attributes;
  const MESSAGECOMMANDPACK& Command;
  const DavEntry& Entry;
  /// The property of the request being written; null for allprop.
  const RequestedProperty* Asked = nullptr;
};

/// Each property that a "prop" element of the request names, in its order; `resource` is the request's.
std::vector<RequestedProperty> ResolveRequestedProperties(XmlNode prop, const TQ_RESOURCE& resource);

/// Writes the property that the request names. False when it is unknown or has no value for this entry: it then
/// belongs in the 404 list.
bool Generic_FetchProp(const PropertyRequest& request, const RequestedProperty& property, XmlWriter& xml);

/// The values of the properties that are the same for every entry (the sets of privileges and of search properties),
/// written for the first entry of a request and copied for the others.
struct FixedPropertyValues {
  std::vector<std::optional<XmlWriter>> Written;
};

/// Writes every property that takes part in "allprop", those of `fixed` from there where it is given.
void Generic_FetchAllProps(const PropertyRequest& request, XmlWriter& xml, FixedPropertyValues* fixed = nullptr);

/// Writes the name of every property that "allprop" would write, each as an empty element.
void Generic_FetchAllPropNames(const PropertyRequest& request, XmlWriter& xml);

/// The few properties that a client which has not logged in may see. False for any other.
bool Generic_FetchProp_UnAuthenticated(const PropertyRequest& request, const RequestedProperty& property,
                                       XmlWriter& xml);

/// Who the request is, for the contexts of the properties.
bool IsContactsContext(const PropertyRequest& request);
bool IsCalendarContext(const PropertyRequest& request);

}  // namespace ombrelin
