// The property engine: each property that a DAV answer can carry, when it is answered, and its value.
#pragma once

#include "foundation/xml_document.h"
#include "foundation/xml_writer.h"
#include "http/request_attributes.h"
#include "protocols/dav/properties/dav_entry.h"

namespace ombrelin {

/// The entry whose properties are being written, and the request that asks for them.
struct PropertyRequest {
  const RequestAttributes& Attributes;
  const MESSAGECOMMANDPACK& Command;
  const DavEntry& Entry;
  /// The element of the request that names the property being written; null for allprop.
  XmlNode Asked{};
};

/// Writes the property that `node` of the request names. False when it is unknown or has no value for this entry: it
/// then belongs in the 404 list.
bool Generic_FetchProp(const PropertyRequest& request, XmlNode node, XmlWriter& xml);

/// Writes every property that takes part in "allprop".
void Generic_FetchAllProps(const PropertyRequest& request, XmlWriter& xml);

/// The few properties that a client which has not logged in may see. False for any other, which ends the walk.
bool Generic_FetchProp_UnAuthenticated(const PropertyRequest& request, XmlNode node, XmlWriter& xml);

/// Writes `node` as an empty element of its local name and namespace, for the 404 list.
void AddMissingProperty(XmlNode node, XmlWriter& missing);

/// Who the request is, for the contexts of the properties.
bool IsContactsContext(const PropertyRequest& request);
bool IsCalendarContext(const PropertyRequest& request);

}  // namespace ombrelin
