#include <set>

#include "foundation/debug_log.h"
#include "foundation/strings.h"
#include "http/url_scheme.h"
#include "platform/paths.h"
#include "protocols/dav/caldav/caldav_methods.h"
#include "protocols/dav/caldav/calendar_collections.h"
#include "protocols/dav/caldav/dav_query.h"
#include "protocols/dav/framework/item_hrefs.h"
#include "protocols/dav/framework/item_listing.h"
#include "protocols/dav/properties/dav_namespaces.h"
#include "store/items/item_values.h"
#include "store/items/store_provider.h"

namespace ombrelin {
namespace {

ObjectClass CollectionClass(const RequestAttributes& attributes) {
  return attributes.IsTaskCollection() || attributes.IsTask ? ObjectClass::Task : ObjectClass::Appointment;
}

DAVQUERY ParseQuery(const Multistatus& answer) {
  DAVQUERY query;
  if (const XmlDocument* body = answer.Body()) {
    if (const XmlNode filter = FindNamespacedElement(body->Root(), kCalDAVNamespace, "filter"))
      DAVQuery_Parse(filter, query);
  }
  return query;
}

/// Whether the query asks for components that the folder cannot hold: events of a task list, tasks of a calendar.
bool AsksForOtherKind(const DAVQUERY& query, ObjectClass object_class) {
  return (object_class == ObjectClass::Task ? query.VTodo : query.VEvent) == Wanted::No;
}

std::optional<HandlerReply> WriteCalendarQuery(Multistatus& answer) {
  const RequestAttributes& attributes = answer.Attributes();
  const MESSAGECOMMANDPACK& command = answer.Command();
  if (!IsCalendarCollectionURL(attributes, TerminateAtChar(command.RequestURI, '?'))) {
    DebugLog("[Thread:%ld]Not Serviced (Forbidden). CalDAV_HTTPMsgREPORT\n", command.WorkerThreadId);
    return HandlerReply(HandlerResult::Forbidden);
  }
  const DAVQUERY query = ParseQuery(answer);
  const ObjectClass object_class = CollectionClass(attributes);
  if (AsksForOtherKind(query, object_class)) return std::nullopt;

  ItemQuery filter{.Range = {.Start = query.RangeStart, .End = query.RangeEnd, .Alarms = query.AlarmRange}};
  if (query.TextMatch) {
    filter.Matches = [&query](const StoreFolder& folder) {
      const IndexItem& item = folder.CurrentItem();
      return DAVQueryMatch_Basic(query, item.Id(), StoreItem_GetText(item, "PR_BNP_AppointmentUID").value_or(""));
    };
  }
  ReportFolderItems(answer, &filter, command.Resource.ResourceFolder, object_class);
  return std::nullopt;
}

/// The id of the item that an href names.
std::optional<std::string> FindNamedItem(StoreFolder& folder, std::string_view href) {
  const auto name = HrefItemName(href);
  if (!name || !SelectItemByHrefName(folder, *name)) return std::nullopt;
  return folder.CurrentItem().Id();
}

std::optional<HandlerReply> WriteCalendarMultiget(Multistatus& answer) {
  const XmlDocument* body = answer.Body();
  const XmlNode multiget =
      body ? FindNamespacedElement(body->Root(), kCalDAVNamespace, "calendar-multiget") : XmlNode{};
  if (!multiget) return std::nullopt;
  const MESSAGECOMMANDPACK& command = answer.Command();
  const ObjectClass object_class =
      answer.Attributes().ContainerClass == kTaskContainer ? ObjectClass::Task : ObjectClass::Appointment;

  std::set<std::string, std::less<>> found;
  if (const auto folder = OpenResourceCalendar(command, object_class)) {
    for (const XmlNode& child : multiget.Children()) {
      if (!Contains(child.Name(), "href")) continue;
      if (auto id = FindNamedItem(*folder, child.Text())) found.insert(*std::move(id));
    }
    ReportSelectedItems(answer, *folder, found, command.Resource.ResourceFolder, object_class);
  }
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
