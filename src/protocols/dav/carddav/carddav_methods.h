// The CardDAV methods, and what CardDAV adds to the property engine.
#pragma once

#include <span>

#include "protocols/dav/framework/methods.h"
#include "protocols/dav/properties/item_data.h"

namespace ombrelin {

/// The methods of ProcessCardDAVMessage, tried in this order: PROPFIND, REPORT, ACL, GET, PUT, DELETE.
std::span<const DavMethod> CardDAVMethods();

/// The "address-data" of contacts. Groups and entries of the address list are the property engine's own.
std::span<const ItemDataSource> AddressDataSources();

/// REPORT of an address book: "addressbook-multiget" and "addressbook-query".
HandlerReply CardDAV_HTTPMsgREPORT(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command);

/// GET of a contact, a group or an entry of the address list.
HandlerReply CardDAV_HTTPMsgGET(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command);

/// PUT of a contact or a group.
HandlerReply CardDAV_HTTPMsgPUT(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command);

/// DELETE of a contact or a group.
HandlerReply CardDAV_HTTPMsgDELETE(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command);

}  // namespace ombrelin
