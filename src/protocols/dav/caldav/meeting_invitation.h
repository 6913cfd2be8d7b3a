// Invitations mailed as "invite.ics" through the mail queue, when a client saves or posts a meeting.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "formats/mime/body_section.h"
#include "http/request_record.h"

namespace ombrelin {

/// The setting "Allow EMail Scheduling" (on when missing).
bool AllowEMailScheduling();

/// One message as the spool takes it: a "Received:" line, the headers and the parts. `agent` names the program in
/// the "Received:" line ("EAS" when empty). Empty when the date cannot be made.
std::string CreateMessage(std::string_view sender, std::string_view recipients, std::string_view subject,
                          std::string_view message_id, std::string_view local_domain,
                          const std::vector<BodySection>& parts, std::string_view agent);

/// Mails the calendar to each of the ";"-separated recipients. The sender must be one of the login's own addresses;
/// any other is replaced by the login's default address. Nothing is sent without recipients. False when nothing could
/// be sent.
bool SendMeetingInvitation(const MESSAGECOMMANDPACK& command, std::string_view sender, std::string_view recipients,
                           std::string_view subject, std::string_view calendar, std::string_view agent);

}  // namespace ombrelin
