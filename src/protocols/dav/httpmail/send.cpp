// Sending: the body is an SMTP-style envelope, an empty line and the message, which goes to the spool.
#include <algorithm>

#include "formats/mime/header_editing.h"
#include "formats/mime/header_values.h"
#include "formats/mime/recipients.h"
#include "formats/mime/spool.h"
#include "foundation/dates.h"
#include "foundation/debug_log.h"
#include "foundation/strings.h"
#include "http/configuration.h"
#include "http/logs/w3c_log.h"
#include "http/plain_answers.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "protocols/dav/framework/methods.h"
#include "protocols/dav/httpmail/post_answers.h"
#include "providers/address_map.h"
#include "store/folders/flag_files.h"
#include "store/folders/folder_directories.h"
#include "store/folders/store_path.h"

namespace ombrelin {
namespace {

constexpr size_t kMaxSender = 511;
constexpr std::string_view kSentItems = "Sent Items";

struct Envelope {
  std::string Sender;                   ///< bare
  std::vector<std::string> Recipients;  ///< bare
  std::string_view Message;
};

/// The envelope's lines. Only the envelope is searched, so that a message cannot add recipients of its own.
std::optional<Envelope> ReadEnvelope(std::string_view body) {
  const auto parts = SplitOnce(body, "\r\n\r\n");
  if (!parts) return std::nullopt;
  Envelope envelope{.Message = parts->second};
  const std::string lines = Concat(parts->first, "\r\n");
  if (const auto from = GetSubString(lines, "MAIL FROM:<", ">\r\n")) {
    envelope.Sender = StripLineBreaks(CutUtf8(*from, kMaxSender));
  }
  std::string_view rest = lines;
  while (const auto to = GetSubStringEx(rest, "RCPT TO:<", ">\r\n")) {
    rest = to->Rest;
    const std::string recipient = StripLineBreaks(Trim(to->Value));
    if (!recipient.empty()) envelope.Recipients.push_back(recipient);
  }
  return envelope;
}

std::string ReceivedLine(const MESSAGECOMMANDPACK& command) {
  if (GetHideHeaderIP()) {
    return Concat("Received: from 127.0.0.1 ([127.0.0.1]) with Tessaroute HTTPMail Agent; ", getTime(), "\r\n");
  }
  const std::string address = StripLineBreaks(command.ClientAddress);
  return Printf("Received: from %s ([%s]) with Tessaroute HTTPMail Agent; %s\r\n", address, address, getTime());
}

void SaveInSentItems(const MESSAGECOMMANDPACK& command, const SpoolLocation& location) {
  const auto directory = BuildStorePath(StoreArea::Mail, command.Postoffice, command.Mailbox, kSentItems);
  const bool saved = CreateMailboxFolder(command.Postoffice, command.Mailbox, kSentItems) && directory &&
                     CopyFile(GetSpoolMessagePath(location), JoinPath(*directory, location.FileName));
  if (!saved) {
    WriteStandardOutput("Could not save in Sent Items");
    return;
  }
  SetDirtyFolderNotification(command.Postoffice, command.Mailbox, kSentItems);
}

/// The command file that hands the message to the postoffice connector.
bool SetSpoolingCommandMessage(const SpoolLocation& location, const MESSAGECOMMANDPACK& command,
                               const Envelope& envelope, std::string_view sender) {
  std::vector<std::string> recipients;
  recipients.reserve(envelope.Recipients.size());
  for (const std::string& recipient : envelope.Recipients) recipients.push_back(SmtpAddressText(recipient));
  const SpoolCommand spooled{.Recipients = stringVectorJoin(recipients, ";"),
                             .Sender = SmtpAddressText(sender),
                             .Account = command.Postoffice,
                             .User = command.Mailbox,
                             .Subject = StripLineBreaks(GetHeader(envelope.Message, "Subject").value_or("")),
                             .TimeAcquired = UnixTimeFromFileTime(Now()),
                             .ClientIP = command.ClientAddress};
  return WriteCommandMessage(location, spooled);
}

/// The message with the checked sender in its "From:" when that names an address that the mailbox does not own.
std::string WithOwnFrom(const MESSAGECOMMANDPACK& command, std::string message, std::string_view sender) {
  const RecipientSet from = AS_ParseRecipientString(GetHeader(message, "From").value_or(""), RecipientType::From);
  const bool owned = !from.empty() && std::ranges::all_of(from, [&](const Recipient& entry) {
    return MailboxOwnsAddress(command.Postoffice, command.Mailbox, entry.Address);
  });
  return owned ? message : SetHeaderInMessageBuffer(message, "From", sender);
}

/// The POST wrote its activity line already.
HandlerReply W3CLogged(const MESSAGECOMMANDPACK& command, const HttpResponse& response) {
  W3CLogTransaction(command);
  return response;
}

}  // namespace

HandlerReply HTTPMsgPOSTTOQUEUE(MESSAGECOMMANDPACK& command, std::string_view message_id) {
  const auto envelope = ReadEnvelope(command.Body);
  if (!command.Header("Content-Length")) return NoContentLengthReply(command);
  if (!envelope) {
    WriteStandardOutput("Unable to detect crlfcrlf in message post");
    return W3CLogged(command, DavResponse(command, kHttpBadRequest));
  }
  const std::string sender = SenderAddress(command.Postoffice, command.Mailbox, envelope->Sender);
  if (sender.empty() || envelope->Recipients.empty()) return W3CLogged(command, DavResponse(command, kHttpBadRequest));

  const SpoolLocation location{.ConnectorRoot = GetConnectorRootDirectory(), .FileName = std::string(message_id)};
  // Blind copies are for the envelope: the field goes, with its continuation lines, from the header only.
  const std::string message =
      Concat(ReceivedLine(command), WithOwnFrom(command, RemoveAllHeaders(envelope->Message, "BCC"), sender));
  if (!WriteSpoolMessage(location, message)) return W3CLogged(command, UnwritableFileResponse(command));
  command.ItemData.ItemId = location.FileName;
  if (StartsWithNoCase(command.Header("SAVEINSENT").value_or(""), "t")) SaveInSentItems(command, location);

  if (!SetSpoolingCommandMessage(location, command, *envelope, sender)) {
    std::ignore = RemoveFile(GetSpoolMessagePath(location));
    return W3CLogged(command, UnwritableFileResponse(command));
  }
  DebugLog("[%s], Message dispatched through Postoffice Connector\r\n", location.FileName);
  return W3CLogged(command, DavResponse(command, kHttpMultiStatus, EmptyMultistatus()));
}

}  // namespace ombrelin
