// SmartReply and SmartForward: a device sends its part of a reply or forward, and the server adds the original.
#pragma once

#include "protocols/activesync/commands/reply_composition.h"
#include "protocols/activesync/response.h"

namespace ombrelin {

/// Answers as SendMail does. A sent reply marks the original answered, a forward marks it forwarded.
HandlerResult AS_Cmd_SmartReply(AS_HTTPRequest& request, AS_HTTPResponse& response, ReplyKind kind);
HandlerResult AS_Cmd_SmartReply(AS_HTTPRequest& request, AS_HTTPResponse& response);
HandlerResult AS_Cmd_SmartForward(AS_HTTPRequest& request, AS_HTTPResponse& response);

}  // namespace ombrelin
