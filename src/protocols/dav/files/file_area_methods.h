// The methods of the file area.
#pragma once

#include <memory>
#include <span>

#include "http/arriving_body.h"
#include "protocols/dav/framework/methods.h"

namespace ombrelin {

/// The methods of ProcessFileRootMessage, tried in this order: PROPFIND, PUT, MKCOL, DELETE, MOVE, COPY, LOCK, GET,
/// HEAD, UNLOCK, PROPPATCH.
std::span<const DavMethod> FileAreaMethods();

/// PROPFIND: 404 with the services page for a path that is neither file nor folder, else the entries through
/// AnswerPropfind.
HandlerReply DAV_MsgPROPFIND(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command);

HandlerReply DAV_MsgPUT(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command);

/// Begins to store the body of a PUT as it arrives, for DAV_MsgPUT to keep once it has come; null for a target that
/// DAV_MsgPUT will refuse, or a file that cannot be begun there, whose body then comes whole.
std::unique_ptr<ArrivingBody> DAV_BeginPUT(const MESSAGECOMMANDPACK& command);
HandlerReply DAV_MsgMKCOL(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command);
HandlerReply DAV_MsgDELETE(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command);

/// MOVE and COPY: one operation, told apart by the method.
HandlerReply DAV_MsgMOVE(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command);

/// GET and HEAD: one operation, told apart by the method.
HandlerReply DAV_MsgGET(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command);

HandlerReply DAV_MsgPROPPATCH(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command);

}  // namespace ombrelin
