/*
 * Ties the CardDAV handlers to their HTTP methods and supplies the address-data of contacts, both
 * as constant tables handed out as spans.
 */
#include "protocols/dav/carddav/carddav_methods.h"
#include "protocols/dav/carddav/contact_vcard.h"
#include "protocols/dav/framework/propfind.h"

namespace ombrelin {
namespace {

using enum MethodEffect;

// HEAD shares the GET handler, which drops the body itself when the method is HEAD. PROPFIND has
// no CardDAV version and goes to the CalDAV handler.
constexpr DavMethod kCardDAVMethods[] = {
    {"PROPFIND", Reads, CalDAV_HTTPMsgPROPFIND},
    {"REPORT", Reads, CardDAV_HTTPMsgREPORT},
    {"ACL", Reads, HTTPMsgACL},
    {"GET", Reads, CardDAV_HTTPMsgGET},
    {"HEAD", Reads, CardDAV_HTTPMsgGET},
    {"PUT", Changes, CardDAV_HTTPMsgPUT},
    {"DELETE", Changes, CardDAV_HTTPMsgDELETE},
    {"MOVE", Changes, CardDAV_HTTPMsgMOVE},
    {"COPY", Changes, CardDAV_HTTPMsgCOPY},
};

// An entry with no store item behind it has no value here.
std::optional<std::string> AddressData(const DavEntry& entry, const MESSAGECOMMANDPACK&) {
  if (entry.Item == nullptr) return std::nullopt;
  return ReturnVCARDProp(*entry.Item);
}

constexpr ItemDataSource kAddressData[] = {{ObjectClass::Contact, AddressData}};

}  // namespace

// The spans point into static arrays, so callers may keep them for the life of the program.
std::span<const DavMethod> CardDAVMethods() { return kCardDAVMethods; }

std::span<const ItemDataSource> AddressDataSources() { return kAddressData; }

}  // namespace ombrelin
