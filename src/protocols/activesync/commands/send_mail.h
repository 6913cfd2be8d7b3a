// SendMail: a device sends a message of its own.
#pragma once

#include <optional>

#include "protocols/activesync/commands/message_submission.h"
#include "protocols/activesync/response.h"

namespace ombrelin {

/// Answers an empty 200 once the message is spooled; 400 for a message that cannot be sent as it is (none, no
/// recipient, no address to send it from), and 500 when the server could not spool it, so that the device keeps it.
HandlerResult AS_Cmd_SendMail(AS_HTTPRequest& request, AS_HTTPResponse& response);

/// Whether the body is the message itself rather than a command around it.
bool IsRfc822Body(const AS_HTTPRequest& request);

/// How a command that submits mail answers, from what became of the message: nothing when there was none.
void AnswerSubmission(AS_HTTPResponse& response, std::optional<SubmitResult> result);

}  // namespace ombrelin
