// The two roads of POST, and the answers they share.
#pragma once

#include <string>
#include <string_view>

#include "http/handler.h"

namespace ombrelin {

/// Sends the posted envelope and message through the spool.
HandlerReply HTTPMsgPOSTTOQUEUE(MESSAGECOMMANDPACK& command, std::string_view message_id);

/// Saves the posted message into one of the caller's folders.
HandlerReply HTTPMsgPOSTTOFOLDER(MESSAGECOMMANDPACK& command, std::string_view folder, std::string_view item_id);

/// 404 "Unable to determine content length", with result 0: the request had no "Content-Length:".
HandlerReply NoContentLengthReply(const MESSAGECOMMANDPACK& command);

/// 404 "Unable to Write Posted File".
HttpResponse UnwritableFileResponse(const MESSAGECOMMANDPACK& command);

}  // namespace ombrelin
