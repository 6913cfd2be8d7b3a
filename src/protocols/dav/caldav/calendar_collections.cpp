#include "protocols/dav/caldav/calendar_collections.h"

#include "http/url_scheme.h"
#include "protocols/dav/framework/resource_folder.h"
#include "store/items/store_provider.h"

namespace ombrelin {

bool IsCalendarCollectionURL(const RequestAttributes& attributes, std::string_view url) {
  if (attributes.IsCalendarCollection() || attributes.IsTaskCollection()) return true;
  return URLMatchesCollection(url, "calendar") || URLMatchesCollection(url, "calendars") ||
         URLMatchesCollection(url, "tasks");
}

namespace {

StoreKind KindOfCalendar(ObjectClass object_class) {
  return object_class == ObjectClass::Task ? StoreKind::Tasks : StoreKind::Calendar;
}

}  // namespace

std::unique_ptr<StoreFolder> OpenResourceCalendar(const MESSAGECOMMANDPACK& command, ObjectClass object_class) {
  return OpenResourceFolder(command, KindOfCalendar(object_class));
}

std::unique_ptr<StoreFolder> OpenResourceCalendar(const MESSAGECOMMANDPACK& command, ObjectClass object_class,
                                                  bool& busy) {
  return OpenResourceFolder(command, KindOfCalendar(object_class), busy);
}

std::unique_ptr<StoreFolder> OpenResourceCalendar(Multistatus& answer, ObjectClass object_class) {
  return OpenResourceFolder(answer, KindOfCalendar(object_class));
}

}  // namespace ombrelin
