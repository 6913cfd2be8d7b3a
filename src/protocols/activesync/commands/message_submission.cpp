/*
 * Takes a device's message, settles who it is sent as and to whom, completes its headers and hands
 * it to the spool. AS_Proc_SendMessage drives the steps: it reads senders and recipients from the
 * message's own headers into an Envelope, lets CompleteHeaders edit a copy of the text and perhaps
 * the envelope's sender, then writes the message file and after it the command file. Both refusals
 * come before the first write. One name from GetMessageID ties together the spool files, the copy
 * in "Sent Items", the index notice and the audit entry.
 */
#include "protocols/activesync/commands/message_submission.h"

#include <algorithm>
#include <optional>
#include <string>

#include "formats/mime/header_editing.h"
#include "formats/mime/header_values.h"
#include "formats/mime/recipients.h"
#include "formats/mime/spool.h"
#include "foundation/dates.h"
#include "foundation/item_ids.h"
#include "foundation/strings.h"
#include "http/configuration.h"
#include "http/logs/audit_log.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "protocols/activesync/activesync_settings.h"
#include "protocols/activesync/request.h"
#include "providers/address_map.h"
#include "providers/options.h"
#include "store/folders/store_path.h"
#include "store/index/change_notices.h"

namespace ombrelin {
namespace {

constexpr std::string_view kSentItems = "Sent Items";
constexpr int kSpooledAuditId = 24;
constexpr int kSpooledAuditLevel = 5;

// What the command file will say of the message, apart from the account and login. An empty Sender
// means that no permitted sender has been found yet.
struct Envelope {
  std::string Recipients;
  std::string Sender;
  std::string Subject;
};

RecipientSet HeaderRecipients(std::string_view message, std::string_view name, RecipientType type) {
  const std::optional<std::string> value = GetHeader(message, name);
  return value ? AS_ParseRecipientString(*value, type) : RecipientSet{};
}

// Goes through a set of one so that the sender gets the same Smtp format as the recipient list.
std::string SmtpEntry(std::string_view address) {
  RecipientSet one;
  one.insert({.Address = std::string(address), .Type = RecipientType::From});
  return GetRecipientListAsString(one, RecipientFilter::From, RecipientFormat::Smtp);
}

// The sender is one of the mailbox's own addresses, so no device can send in another's name.
bool OwnsEverySender(const DeviceIdentity& user, const RecipientSet& from) {
  // all_of is true for an empty set, so the first test is what makes a missing "From" count as not
  // owned.
  return !from.empty() && std::ranges::all_of(from, [&](const Recipient& sender) {
    return MailboxOwnsAddress(user.Postoffice, user.Mailbox, sender.Address);
  });
}

// Gives the message the account's own From, when it has an address.
std::string ReplaceFromHeader(const DeviceIdentity& user, std::string message, Envelope& envelope) {
  const std::string address = MailBoxSetting_GetDefaultAddress(user.Postoffice, user.Mailbox);
  // Leaves envelope.Sender as it was: an owned sender stays in use, an empty one makes
  // AS_Proc_SendMessage refuse the message.
  if (address.empty()) return message;
  envelope.Sender = SmtpEntry(address);
  const std::string name = MailBoxSetting_GetProperty(user.Postoffice, user.Mailbox, "DisplayName", user.Mailbox);
  return SetHeaderInMessageBuffer(message, "From", Concat("\"", name, "\" <", address, ">"));
}

// Returns the edited text and may also change envelope.Sender, so the caller must test the sender
// after this call, not before. A Message-ID or Date that the device sent is kept.
std::string CompleteHeaders(const DeviceIdentity& user, std::string message, std::string_view message_id,
                            bool replaces_from, Envelope& envelope) {
  const std::string domain = GetLocalDomainName();
  if (EnsureMessageId() && !GetHeader(message, "Message-ID")) {
    message = PrependHeader(message, "Message-ID", Concat("<", message_id, "@", domain, ">"));
  }
  if (!GetHeader(message, "Date")) message = SetOrAppendHeader(message, "Date", getTime());
  if (replaces_from) message = ReplaceFromHeader(user, std::move(message), envelope);
  // Added last, so that it stands ahead of the headers completed above.
  return PrependHeader(message, "Received",
                       Concat("from ([127.0.0.1]) by ", domain, " with Tessaroute EAS; ", getTime()));
}

// A failed copy costs the user only the copy, so it is not reported.
void SaveInSentItems(const DeviceIdentity& user, const SpoolLocation& spooled) {
  const auto folder = BuildStorePath(StoreArea::Mail, user.Postoffice, user.Mailbox, kSentItems);
  // Without a copied file there is no notice, so the index does not hear of a message that is not
  // in the folder.
  if (!folder || !CopyFile(GetSpoolMessagePath(spooled), JoinPath(*folder, spooled.FileName))) return;
  static_cast<void>(GenerateDirectIndexNotification({.Action = "ADD",
                                                     .AccountName = user.Postoffice,
                                                     .UserID = user.Mailbox,
                                                     .FolderPath = kSentItems,
                                                     .MessageID = spooled.FileName},
                                                    {.Flags = "\\SEEN"}));
}

}  // namespace

SubmitResult AS_Proc_SendMessage(const AS_HTTPRequest& request, std::string_view message, bool save_in_sent) {
  const DeviceIdentity& user = request.Identity;
  RecipientSet recipients = HeaderRecipients(message, "To", RecipientType::To);
  recipients.merge(HeaderRecipients(message, "CC", RecipientType::Cc));
  recipients.merge(HeaderRecipients(message, "BCC", RecipientType::Bcc));
  const RecipientSet from = HeaderRecipients(message, "From", RecipientType::From);

  const SpoolLocation spooled{.ConnectorRoot = GetConnectorRootDirectory(), .FileName = GetMessageID()};
  const bool owned = OwnsEverySender(user, from);
  // Recipients are gathered before the "BCC" headers are removed from the text, otherwise the
  // blind copies would reach nobody. Sender stays empty for a "From" that is not owned.
  Envelope envelope{
      .Recipients = GetRecipientListAsString(recipients, RecipientFilter::ToCcAndBcc, RecipientFormat::Smtp),
      .Sender = owned ? SmtpEntry(from.begin()->Address) : std::string(),
      .Subject = GetHeader(message, "Subject").value_or(""),
  };
  if (envelope.Recipients.empty()) return SubmitResult::Refused;

  // The blind copies are told only by the command file.
  std::string text = RemoveAllHeaders(message, "BCC");
  // An owned "From" is kept unless the setting asks for the default address. A missing or foreign
  // one is replaced whatever the setting says.
  const bool replaces_from = !owned || (!from.empty() && ActiveSyncReplaceFromHeader());
  text = CompleteHeaders(user, std::move(text), spooled.FileName, replaces_from, envelope);
  if (envelope.Sender.empty()) return SubmitResult::Refused;
  // The message file comes first, so that a command file never names a message that was not
  // written.
  if (!WriteSpoolMessage(spooled, text)) return SubmitResult::NotSent;

  const SpoolCommand command{
      .Recipients = envelope.Recipients,
      .Sender = envelope.Sender,
      .Account = user.Postoffice,
      .User = request.Login,
      .Subject = envelope.Subject,
  };
  if (!WriteCommandMessage(spooled, command)) return SubmitResult::CommandNotWritten;
  // Copies the spooled file, so the user's copy has the completed headers and no "BCC".
  if (save_in_sent) SaveInSentItems(user, spooled);
  WriteAuditEntry({
      .MessageId = kSpooledAuditId,
      .Postoffice = user.Postoffice,
      .User = user.Mailbox,
      .Text = Concat("SMTP message spooled with message id: ", spooled.FileName, " to ", envelope.Recipients),
      .Level = kSpooledAuditLevel,
      .Category = AuditCategory::MessageSent,
  });
  return SubmitResult::Queued;
}

}  // namespace ombrelin
