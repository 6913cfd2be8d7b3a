// How mail from a device leaves: checked and completed headers, the spool, a copy in "Sent Items", an audit entry.
// Shared by SendMail, SmartReply and SmartForward.
#pragma once

#include <string_view>

namespace ombrelin {

class AS_HTTPRequest;

enum class SubmitResult {
  NotSent = 0,  ///< the message file could not be written
  Queued = 1,
  CommandNotWritten = 2,  ///< the message file is there, but no command file tells the connector of it
  Refused = 3,            ///< no recipient, no header block, or no address of the mailbox to send it from
};

/// Spools `message` as the request's user, who sends only from the mailbox's own addresses: a "From:" that the mailbox
/// does not own becomes its default address, as the envelope sender does; without one the message is refused.
/// Nothing is spooled, copied or audited unless the message file is written.
SubmitResult AS_Proc_SendMessage(const AS_HTTPRequest& request, std::string_view message, bool save_in_sent);

}  // namespace ombrelin
