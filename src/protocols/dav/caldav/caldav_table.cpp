#include "protocols/dav/caldav/caldav_methods.h"
#include "protocols/dav/framework/propfind.h"

namespace ombrelin {
namespace {

using enum MethodEffect;

constexpr DavMethod kCalDAVMethods[] = {
    {"PROPFIND", Reads, CalDAV_HTTPMsgPROPFIND},
    {"ACL", Reads, HTTPMsgACL},
    {"REPORT", Reads, CalDAV_HTTPMsgREPORT},
};

}  // namespace

std::span<const DavMethod> CalDAVMethods() { return kCalDAVMethods; }

std::span<const DavReport> CalendarReports() { return {}; }

std::span<const ItemDataSource> CalendarDataSources() { return {}; }

}  // namespace ombrelin
