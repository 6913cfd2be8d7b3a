#include "protocols/dav/carddav/carddav_methods.h"
#include "protocols/dav/framework/propfind.h"

namespace ombrelin {
namespace {

using enum MethodEffect;

constexpr DavMethod kCardDAVMethods[] = {
    {"PROPFIND", Reads, CalDAV_HTTPMsgPROPFIND},
    {"ACL", Reads, HTTPMsgACL},
};

}  // namespace

std::span<const DavMethod> CardDAVMethods() { return kCardDAVMethods; }

std::span<const ItemDataSource> AddressDataSources() { return {}; }

}  // namespace ombrelin
