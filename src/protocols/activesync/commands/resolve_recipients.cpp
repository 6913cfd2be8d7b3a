/*
 * Answers a device's list of addresses with one Response for each non-empty To that names a
 * mailbox here; the others are passed over. The handler reads the optional time range once, before
 * the loop, and hands it to every recipient, where it decides whether a free/busy string is looked
 * up.
 */
#include "protocols/activesync/commands/resolve_recipients.h"

#include "foundation/dates.h"
#include "foundation/errors.h"
#include "providers/address_map.h"
#include "store/items/calendar/free_busy.h"

namespace ombrelin {
namespace {

constexpr std::string_view kCommand = "ResolveRecipients";

struct Availability {
  FileTime Start;
  FileTime End;
};

// Both ends must convert; with only one of them, or neither, there is no range and the recipients
// are answered without free/busy.
std::optional<Availability> ReadAvailability(XmlNode root) {
  const auto start = ConvertGMTISOTimetoFILETIME(root.Select("//Availability/StartTime").Text());
  const auto end = ConvertGMTISOTimetoFILETIME(root.Select("//Availability/EndTime").Text());
  if (!start || !end) return std::nullopt;
  return Availability{*start, *end};
}

void WriteAvailability(AS_Writer& xml, const MailboxDetails& mailbox, const Availability& range) {
  const std::optional<std::string> busy =
      GetFreeBusy(mailbox.Postoffice, mailbox.Mailbox, range.Start, range.End, FreeBusyFormat::HalfHourDigits);
  // Leaves before the element is opened, so a lookup without a result adds nothing to the
  // recipient.
  if (!busy) return;
  const auto element = xml.Nest("Availability");
  xml.Status(1);
  // An empty string is written as 48 zeros, one for each half hour of a day.
  xml.Element("MergedFreeBusy", busy->empty() ? std::string(48, '0') : *busy);
}

void WriteRecipient(AS_Writer& xml, std::string_view address, const MailboxDetails& mailbox,
                    const std::optional<Availability>& range) {
  const auto response = xml.Nest("Response");
  xml.CDataElement("To", address);
  xml.Status(1);
  xml.Element("RecipientCount", 1);
  const auto recipient = xml.Nest("Recipient");
  xml.Element("Type", 1);
  xml.CDataElement("DisplayName", address);
  xml.CDataElement("EmailAddress", address);
  if (range) WriteAvailability(xml, mailbox, *range);
}

}  // namespace

HandlerResult AS_Cmd_ResolveRecipients(AS_HTTPRequest& request, AS_HTTPResponse& response) {
  return Reported([&] {
    AS_Writer xml = response.StartBody(kCommand);
    if (const XmlNode root = request.Root(kCommand)) {
      const std::optional<Availability> range = ReadAvailability(root);
      xml.Status(1);
      for (const XmlNode to : root.Children("To")) {
        const std::string address = to.Text();
        if (address.empty()) continue;
        if (const auto mailbox = GetMailboxDetailsFromEMailAddress(address))
          WriteRecipient(xml, address, *mailbox, range);
      }
    }
    response.SetBody(std::move(xml));
    return HandlerResult::Handled;
  });
}

}  // namespace ombrelin
