#include "protocols/dav/caldav/meeting_invitation.h"

#include "formats/mime/header_editing.h"
#include "formats/mime/message_draft.h"
#include "formats/mime/recipient_list.h"
#include "formats/mime/spool.h"
#include "foundation/dates.h"
#include "foundation/item_ids.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "http/configuration.h"
#include "providers/address_map.h"

namespace ombrelin {
namespace {

constexpr std::string_view kInvitationName = "invite.ics";

/// Where a client's text would start a header line of its own.
std::string OneLine(std::string_view text) { return StripLineBreaks(text); }

BodySection InvitationPart(std::string_view calendar) {
  BodySection part;
  part.Name = kInvitationName;
  part.HeaderText = Concat("Content-Type: text/calendar; charset=utf-8; method=REQUEST; name=\"", kInvitationName,
                           "\"\r\nContent-Transfer-Encoding: 8bit");
  part.Body = calendar;
  return part;
}

}  // namespace

bool AllowEMailScheduling() {
  static KeptSetting<bool> on(
      [] { return GetRegistryWord(kHttpServiceKey, "Allow EMail Scheduling").value_or(1) != 0; });
  return on();
}

std::string CreateMessage(std::string_view sender, std::string_view recipients, std::string_view subject,
                          std::string_view message_id, std::string_view local_domain,
                          const std::vector<BodySection>& parts, std::string_view agent) {
  if (agent.empty()) agent = "EAS";
  const std::string date = getTime();
  if (date.empty()) return {};
  const std::string headers =
      Concat("From: ", OneLine(sender), "\r\nTo: ", OneLine(recipients), "\r\nSubject: ", OneLine(subject),
             "\r\nDate: ", date, "\r\nMIME-Version: 1.0\r\nMessage-ID: <", OneLine(message_id), "@",
             local_domain.empty() ? "localhost" : OneLine(local_domain), ">");
  MessageDraft draft{.HeaderText = RemoveAllHeaders(headers, "Content-Type"), .Attachments = parts};
  return Concat("Received: from ([127.0.0.1]) with Tessaroute ", OneLine(agent), "; ", date, "\r\n",
                GenerateContent_MIME(std::move(draft)));
}

bool SendMeetingInvitation(const MESSAGECOMMANDPACK& command, std::string_view sender, std::string_view recipients,
                           std::string_view subject, std::string_view calendar, std::string_view agent) {
  RecipientList list;
  std::vector<std::string_view> shown;
  for (const std::string_view recipient : SplitDelimitedString(recipients, ';')) {
    const std::string_view address = Trim(recipient);
    if (!address.empty() && AddRecipient(list, Concat("[SMTP:", address, "]")) == AddRecipientResult::Added) {
      shown.push_back(address);
    }
  }
  if (list.Count == 0) return false;

  const std::string from = SenderAddress(command.Postoffice, command.Mailbox, sender);
  const SpoolLocation location{.ConnectorRoot = GetConnectorRootDirectory(), .FileName = GetMessageID()};
  const std::string_view domain = FindAfterSubString(from, "@").value_or("");
  const std::string message = CreateMessage(from, stringVectorJoin(shown, ", "), subject, location.FileName, domain,
                                            {InvitationPart(calendar)}, agent);
  if (message.empty()) return false;
  const SpoolCommand spooled{.Recipients = list.Text,
                             .Sender = ValidEmail(from) ? Concat("[SMTP:", from, "]") : "",
                             .Account = command.Postoffice,
                             .User = command.Mailbox,
                             .Subject = OneLine(subject),
                             .TimeAcquired = TQ_TimeStamp(),
                             .ClientIP = command.ClientAddress};
  return SystemSendMessage(location, spooled, message);
}

}  // namespace ombrelin
