#include "foundation/debug_log.h"
#include "foundation/strings.h"
#include "http/url_scheme.h"
#include "platform/paths.h"
#include "protocols/dav/caldav/caldav_methods.h"
#include "protocols/dav/caldav/calendar_collections.h"
#include "protocols/dav/caldav/calendar_text.h"
#include "protocols/dav/caldav/dav_query.h"
#include "protocols/dav/framework/data_selection.h"
#include "protocols/dav/framework/item_hrefs.h"
#include "protocols/dav/framework/item_listing.h"
#include "protocols/dav/framework/methods.h"
#include "protocols/dav/framework/query_filter.h"
#include "protocols/dav/properties/dav_namespaces.h"
#include "store/items/item_values.h"
#include "store/items/mailbox_time_zone.h"
#include "store/items/store_provider.h"

namespace ombrelin {
namespace {

ObjectClass CollectionClass(const RequestAttributes& attributes) {
  return attributes.IsTaskCollection() || attributes.IsTask ? ObjectClass::Task : ObjectClass::Appointment;
}

/// A calendar-data element that asks for what cannot be answered is a request that cannot be, too (400).
bool AsksForUnreadableData(const Multistatus& answer) {
  const XmlDocument* body = answer.Body();
  const XmlNode data = body ? FindNamespacedElement(body->Root(), kCalDAVNamespace, "calendar-data") : XmlNode{};
  return data && !ReadCalendarDataSelection(data);
}

/// A filter of the calendar object alone, which every item of a calendar is.
bool AsksOnlyForCalendars(const DAVQUERY& query) {
  const CompFilter& calendar = *query.Calendar;
  return EqualsNoCase(calendar.Name, "VCALENDAR") && !calendar.IsNotDefined && !calendar.Range &&
         calendar.Props.empty() && calendar.Comps.empty();
}

HandlerReply Refused(const Multistatus& answer, const FilterRefusal& refusal) {
  return QueryRefusalResponse(answer.Command(), refusal, "C", kCalDAVNamespace);
}

std::optional<HandlerReply> WriteCalendarQuery(Multistatus& answer) {
  const RequestAttributes& attributes = answer.Attributes();
  const MESSAGECOMMANDPACK& command = answer.Command();
  if (!IsCalendarCollectionURL(attributes, TerminateAtChar(command.RequestURI, '?'))) {
    DebugLog("[Thread:%ld]Not Serviced (Forbidden). CalDAV_HTTPMsgREPORT\n", command.WorkerThreadId);
    return HandlerReply(HandlerResult::Forbidden);
  }
  DAVQUERY query;
  const XmlDocument* body = answer.Body();
  if (const XmlNode filter = body ? FindNamespacedElement(body->Root(), kCalDAVNamespace, "filter") : XmlNode{}) {
    if (const auto refused = DAVQuery_Parse(filter, query)) return Refused(answer, *refused);
  }
  if (AsksForUnreadableData(answer)) return DavResponse(command, kHttpBadRequest);
  const ObjectClass object_class = CollectionClass(attributes);
  // A folder holds one kind of component: a query that demands another finds nothing in it.
  const auto required = DAVQuery_RequiredComponent(query);
  if (required && !EqualsNoCase(required->Name, ComponentOfClass(object_class))) return std::nullopt;

  ItemQuery filter;
  if (required && required->Range) filter.Range = *required->Range;
  const TQ_RESOURCE& resource = command.Resource;
  TQ_VCAL_TZ owner_zone{};
  if (query.Calendar && !AsksOnlyForCalendars(query) && !(required && required->DecidesAlone)) {
    owner_zone = VCAL_GetMailboxTimeZone(resource.ResourcePostoffice, resource.ResourceMailbox).value_or(TQ_VCAL_TZ{});
    filter.Matches = [&, utf8 = CalDAV_WantsUTF8(command)](const StoreFolder& folder,
                                                           std::optional<std::string>& text) {
      const IndexItem& item = folder.CurrentItem();
      text = ReturnVCALENDARProp(item, object_class, utf8);
      return text && FilterSubject(*text, owner_zone, item.Id()).PassesCalendarQuery(query);
    };
  }
  ReportFolderItems(answer, &filter, resource.ResourceFolder, object_class);
  return std::nullopt;
}

std::optional<HandlerReply> WriteCalendarMultiget(Multistatus& answer) {
  const XmlDocument* body = answer.Body();
  const XmlNode multiget =
      body ? FindNamespacedElement(body->Root(), kCalDAVNamespace, "calendar-multiget") : XmlNode{};
  if (!multiget) return std::nullopt;
  const MESSAGECOMMANDPACK& command = answer.Command();
  if (AsksForUnreadableData(answer)) return DavResponse(command, kHttpBadRequest);
  const ObjectClass object_class =
      answer.Attributes().ContainerClass == kTaskContainer ? ObjectClass::Task : ObjectClass::Appointment;

  const auto folder = OpenResourceCalendar(answer, object_class);
  if (!answer.IsBusy()) ReportMultigetItems(answer, folder.get(), ReadMultigetHrefs(multiget), object_class);
  return std::nullopt;
}

}  // namespace

std::span<const DavReport> CalendarReports() {
  static constexpr DavReport kReports[] = {
      {QueryType::CalendarQuery, WriteCalendarQuery},
      {QueryType::CalendarMultiget, WriteCalendarMultiget},
  };
  return kReports;
}

}  // namespace ombrelin
