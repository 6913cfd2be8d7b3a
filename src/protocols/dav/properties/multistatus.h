// A multistatus answer, written one entry at a time by the property engine.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/xml_document.h"
#include "foundation/xml_writer.h"
#include "http/request_attributes.h"
#include "protocols/dav/properties/dav_entry.h"
#include "protocols/dav/properties/dav_properties.h"

namespace ombrelin {

/// The status of a response for an href that names nothing.
inline constexpr std::string_view kStatusNotFound = "HTTP/1.1 404 Not Found";

/// What the request's body is: a PROPFIND, or the report that it names. It decides which element holds the
/// requested properties.
enum class QueryType {
  Propfind,
  CalendarQuery,
  CalendarMultiget,
  AddressbookQuery,
  AddressbookMultiget,
  PrincipalPropertySearch,
};

/// The element name of a query type: "propfind", "calendar-query"...
std::string_view QueryTypeName(QueryType query);

/// Whose namespaces the document element declares: D and C, and for a REPORT also E.
enum class MultistatusRoot { Propfind, Report };

/// Parses the request's body once, and writes "<D:response>" entries with the properties that it asks for. Borrows
/// the request for its lifetime. One thread.
class Multistatus {
 public:
  Multistatus(const RequestAttributes& attributes, const MESSAGECOMMANDPACK& command, QueryType query,
              MultistatusRoot root = MultistatusRoot::Propfind);

  /// Writes one response. False, with nothing written, when the entry cannot be described: its item id is too long,
  /// or its href would name no collection of this request. An unauthenticated request gets only the few properties
  /// that a stranger may see.
  bool Report(const DavEntry& entry);

  /// The same for another user's principal, whose properties are that user's.
  bool ReportPrincipal(const DavEntry& entry, const MESSAGECOMMANDPACK& principal);

  /// A response with an href alone.
  void ReportHref(std::string_view href);

  /// A response with an href and a status line's text ("HTTP/1.1 404 Not Found"), and, when given, an error
  /// element that names the condition (in DAV:) and a description.
  void ReportStatus(std::string_view href, std::string_view status, std::string_view dav_condition = {},
                    std::string_view description = {});

  /// How many responses were written.
  int Count() const { return count_; }

  /// A folder of the answer is there but could not be read now: the request is answered 503 with "Retry-After",
  /// never with a listing that lacks the folder's items.
  void MarkBusy() { busy_ = true; }
  bool IsBusy() const { return busy_; }

  /// The request's body, parsed; null when it is none or no XML. Its nodes know their namespaces.
  const XmlDocument* Body() const { return body_ ? &*body_ : nullptr; }

  const RequestAttributes& Attributes() const { return attributes_; }
  const MESSAGECOMMANDPACK& Command() const { return command_; }

  /// The whole document.
  std::string Finish();

 private:
  /// How the body asks for properties: by name, their names, all of them, or (with a query element that holds
  /// none of the three) none.
  enum class Asks { Named, Names, All, Nothing };

  bool Write(const DavEntry& entry, const MESSAGECOMMANDPACK& command);

  const RequestAttributes& attributes_;
  const MESSAGECOMMANDPACK& command_;
  std::optional<XmlDocument> body_;
  XmlNode query_node_;
  Asks asks_ = Asks::All;
  /// The properties named, matched once for all the entries.
  std::vector<RequestedProperty> requested_;
  /// Those that the entry being written has no value for; kept to spare an allocation each.
  std::vector<const RequestedProperty*> missing_;
  FixedPropertyValues fixed_;
  XmlWriter xml_;
  int count_ = 0;
  bool busy_ = false;
};

}  // namespace ombrelin
