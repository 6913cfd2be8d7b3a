// The HTTPMail methods.
#pragma once

#include <span>
#include <string_view>

#include "protocols/dav/framework/methods.h"

namespace ombrelin {

/// Whether the URI is HTTPMail's: it holds "/TQHTTPMail" in any case, or GroupDAV is off and it holds a "/".
bool HTTPMail_IsHTTPMailRequest(std::string_view uri);

/// The methods of ProcessHTTPMailMessage after OPTIONS, tried in this order: GET, HEAD, PROPFIND, PROPPATCH,
/// BPROPPATCH, POST, BDELETE, DELETE, MKCOL, MOVE, BMOVE, BCOPY, COPY.
std::span<const DavMethod> HTTPMailMethods();

/// GET and HEAD: one operation, told apart by the method.
HandlerReply HTTPMsgGET(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command);
HandlerReply HTTPMsgPROPFIND(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command);
HandlerReply HTTPMsgPROPPATCH(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command);
HandlerReply HTTPMsgBPROPPATCH(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command);
HandlerReply HTTPMsgPOST(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command);
HandlerReply HTTPMsgBDELETE(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command);
HandlerReply HTTPMsgDELETE(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command);
HandlerReply HTTPMsgMKCOL(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command);
HandlerReply HTTPMsgMOVE(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command);
HandlerReply HTTPMsgBMOVE_EX(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command);
HandlerReply HTTPMsgBCOPY(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command);
HandlerReply HTTPMsgCOPY(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command);

}  // namespace ombrelin
