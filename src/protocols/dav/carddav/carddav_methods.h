// The CardDAV methods, and what CardDAV adds to the property engine.
#pragma once

#include <span>

#include "protocols/dav/framework/methods.h"
#include "protocols/dav/properties/item_data.h"

namespace ombrelin {

/// The methods of ProcessCardDAVMessage, tried in this order: PROPFIND, REPORT, ACL, GET, PUT, DELETE, MOVE, COPY.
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

/// MOVE and COPY of a contact to another name: in its address book, or in another address book of the same mailbox.
/// The destination is not overwritten under "Overwrite: F" (412); a copy that would give the destination's address
/// book a second item of the card's UID is 403 with "no-uid-conflict".
HandlerReply CardDAV_HTTPMsgMOVE(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command);
HandlerReply CardDAV_HTTPMsgCOPY(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command);

}  // namespace ombrelin
