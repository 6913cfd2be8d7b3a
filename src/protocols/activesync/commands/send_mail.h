// SendMail: a device sends a message of its own.
#pragma once

#include "protocols/activesync/response.h"

namespace ombrelin {

/// Answers an empty 200 once the message is spooled, and 500 when it is not, so that the device keeps it.
HandlerResult AS_Cmd_SendMail(AS_HTTPRequest& request, AS_HTTPResponse& response);

/// Whether the body is the message itself rather than a command around it.
bool IsRfc822Body(const AS_HTTPRequest& request);

/// How a command that submits mail answers: bare, or 500 when nothing was spooled.
void AnswerSubmission(AS_HTTPResponse& response, bool submitted);

}  // namespace ombrelin
