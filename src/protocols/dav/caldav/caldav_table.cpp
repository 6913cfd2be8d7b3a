#include "protocols/dav/caldav/caldav_methods.h"
#include "protocols/dav/caldav/calendar_text.h"
#include "protocols/dav/framework/propfind.h"

namespace ombrelin {
namespace {

using enum MethodEffect;

// PROPPATCH keeps its values as the caller's own options of the folder, so a calendar shared for reading takes it.
constexpr DavMethod kCalDAVMethods[] = {
    {"PROPFIND", Reads, CalDAV_HTTPMsgPROPFIND},
    {"PROPPATCH", ChangesOwnSettings, CalDAV_HTTPMsgPROPPATCH},
    {"MKCALENDAR", Reads, CalDAV_HTTPMsgMKCALENDAR},
    {"ACL", Reads, HTTPMsgACL},
    {"REPORT", Reads, CalDAV_HTTPMsgREPORT},
    {"GET", Reads, CalDAV_HTTPMsgGET},
    {"HEAD", Reads, CalDAV_HTTPMsgGET},
    {"POST", Changes, CALDAV_HTTPMsgPOST},
    {"PUT", Changes, CalDAV_HTTPMsgPUT},
    {"DELETE", Changes, CalDAV_HTTPMsgDELETE},
};

template <ObjectClass kClass>
std::optional<std::string> CalendarData(const DavEntry& entry, const MESSAGECOMMANDPACK& command) {
  if (entry.Item == nullptr) return std::nullopt;
  return ReturnVCALENDARProp(*entry.Item, kClass, CalDAV_WantsUTF8(command));
}

constexpr ItemDataSource kCalendarData[] = {
    {ObjectClass::Appointment, CalendarData<ObjectClass::Appointment>},
    {ObjectClass::Task, CalendarData<ObjectClass::Task>},
};

}  // namespace

std::span<const DavMethod> CalDAVMethods() { return kCalDAVMethods; }

std::span<const ItemDataSource> CalendarDataSources() { return kCalendarData; }

}  // namespace ombrelin
