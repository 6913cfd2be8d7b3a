/*
 * Keeps one file per mailbox and place, and takes the creation of that file as the sign of a new
 * place. RecordClientAccess gathers the caller's values into a Visit, RecordVisit turns it into a
 * path and appends an entry, and only the request that created the file goes on to
 * AnnounceNewLocation. That adds a system message and spools a mail to the mailbox. No visit is
 * remembered in memory, so the files alone decide what is new, and deleting one makes its place
 * new again.
 */
#include "http/logs/login_locations.h"

#include <optional>
#include <string>

#include "formats/mime/spool.h"
#include "foundation/dates.h"
#include "foundation/errors.h"
#include "foundation/item_ids.h"
#include "foundation/printf.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "http/configuration.h"
#include "http/logs/log_text.h"
#include "http/logs/system_messages.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "providers/address_map.h"
#include "providers/options.h"

namespace ombrelin {
namespace {

constexpr size_t kNoticeRuleLength = 81;

KeptSetting<bool> LocationsAreAudited([] {
  return GetRegistryWord(kAuthenticationProviderKey, "Audit IPAddresses").value_or(0) != 0;
});

// One login. An empty Country means that it is not known. Country, Address and Access have been
// through LogField, so they cannot break the lines of a header or a record.
struct Visit {
  std::string Country;
  std::string Address;
  std::string Postoffice;
  std::string Mailbox;
  std::string Access;
  std::string Time;
};

/// The name of the visit's record; none when the postoffice wants none, or the place is not known.
std::optional<std::string> RecordName(const Visit& visit) {
  // Mode "1" names the record by address, mode "2" by country, with the address as fallback when
  // the country is empty. In mode "2" the country "SE" gives "[SE].log", so another address in the
  // same country is no new place.
  const auto mode = GetOption(OptionScope::Postoffice, visit.Postoffice, "LocationReportingMode");
  if (mode != "1" && mode != "2") return std::nullopt;
  const std::string place = mode == "2" && !visit.Country.empty() ? Concat("[", visit.Country, "]") : visit.Address;
  // The place becomes a file name, so one that is not a plain name gets no record at all.
  return IsPlainName(place) ? std::optional(place + ".log") : std::nullopt;
}

// This is not XML: the administration tools expect inner tags that end without a slash.
std::string RecordEntry(const Visit& visit) {
  // An empty value leaves out its tags as well. Without "<" and ">" in it, a value cannot end its
  // field or the entry early.
  const auto field = [](std::string_view tag, std::string_view value) {
    return value.empty() ? std::string() : Concat(tag, RemoveCharacters(value, "<>"), tag);
  };
  return Concat("<entry>", field("<ip>", visit.Address), field("<c>", visit.Country), field("<a>", visit.Access),
                field("<t>", visit.Time), "</entry>");
}

std::string NoticeHeaders(const Visit& visit, std::string_view sender, std::string_view message_id) {
  const std::string_view sender_domain = FindAfterSubString(sender, "@").value_or("");
  return Concat(
      Printf("Received: from 127.0.0.1 ([127.0.0.1]) with Tessaroute Agent; %s\n", visit.Time),
      Printf("From: \"%s\" <%s>\n", "System Security", sender),
      Printf("To: <%s@%s>\n", visit.Mailbox, visit.Postoffice),
      Printf("Subject: Email account access from source: [%s] for service: [%s]\n", visit.Address, visit.Access),
      Printf("Date: %s\n", visit.Time),
      "Content-Transfer-Encoding: 7bit\n"
      "Content-Type: text/plain; charset=iso-8859-1\n",
      Printf("Message-ID: <%s@%s>\n", message_id, sender_domain), "Precedence: bulk\n");
}

std::string NoticeBody(const Visit& visit) {
  std::string body =
      "A computer, tablet or mobile phone configured with your e-mail account connected to a network in a new "
      "location.\r\n";
  body += Printf("Your email account was accessed from: [%s] via: [%s] at: %s\r\n", visit.Address, visit.Access,
                 visit.Time);
  if (!visit.Country.empty())
    body += Printf("The physical location (Country) was detected as: [%s]\r\n", visit.Country);
  return body +
         "\r\n"
         "If you have not recently changed locations or are unaware as to why your e-mail is being accessed from a new "
         "IP Address, then you should review your e-mail activity and possibly change your password.\r\n";
}

bool SendNotice(const Visit& visit) {
  // The sender goes into a header line, where a line break in the setting would start another
  // header.
  const std::string sender =
      StripLineBreaks(GetRegistryString("Connectors\\SMTP", "Bad Mail Notification Sender Address").value_or(""));
  // The one id both names the spool file and forms the left part of the Message-ID header.
  const SpoolLocation location{.ConnectorRoot = GetConnectorRootDirectory(), .FileName = GetMessageID()};
  const std::string rule = std::string(kNoticeRuleLength, '-') + "\n";
  // The empty line ends the headers. The rule of 81 dashes then stands above and below the body.
  const std::string message =
      Concat(NoticeHeaders(visit, sender, location.FileName), "\n", rule, NoticeBody(visit), rule);

  // The command file is written only once the message has been, so a failed message write leaves
  // no command file that refers to it.
  return WriteSpoolMessage(location, message) &&
         WriteQueueCommandFile(location, {.Recipients = MailboxAddressText(visit.Postoffice, visit.Mailbox),
                                          .Server = GetNodeNetBIOSName(),
                                          .Sender = SmtpAddressText(sender)});
}

void AnnounceNewLocation(const Visit& visit) {
  std::string text = "Mailbox accessed from new location: " + visit.Address;
  if (!visit.Country.empty()) text += ". Country= " + visit.Country;
  SystemMessages_Append(kNewLocationMessageId, text, SystemMessageSeverity::Critical, visit.Postoffice, visit.Mailbox);
  // The mail comes last and its result is not used: when it fails, the record and the system
  // message stay, and the place still counts as known.
  SendNotice(visit);
}

bool RecordVisit(const Visit& visit) {
  // Both names become folders of the path, so a name that is not plain ends the call before any
  // file is touched.
  if (!IsPlainName(visit.Postoffice) || !IsPlainName(visit.Mailbox)) return false;
  const auto name = RecordName(visit);
  if (!name) return false;

  const std::string folder = JoinPath(GetConfigurationDirectory(), "Record", visit.Postoffice, visit.Mailbox);
  const std::string path = JoinPath(folder, *name);
  // A device logs in several times at once. Only the one request that creates the file sends a notice.
  const bool is_new = !GetFileInfo(path) && CreateDirectories(folder) && File::Open(path, OpenMode::CreateNew);
  // Every visit is appended, new or not, so the file is also the history of logins from that
  // place.
  AppendToFile(path, RecordEntry(visit));
  if (is_new) AnnounceNewLocation(visit);
  return is_new;
}

}  // namespace

bool RecordClientAccess(std::string_view country, std::string_view client_address, std::string_view postoffice,
                        std::string_view user, std::string_view access) {
  // A colon marks an IPv6 address. Such logins are neither recorded nor announced.
  const bool is_ipv6 = Contains(client_address, ":");
  if (!LocationsAreAudited() || is_ipv6) return false;
  return Guarded(false, [&] {
    return RecordVisit({.Country = LogField(country),
                        .Address = LogField(client_address),
                        .Postoffice = postoffice.empty() ? GetDefaultPostoffice() : std::string(postoffice),
                        .Mailbox = std::string(TerminateAtChar(user, '@')),
                        .Access = LogField(access),
                        .Time = getTime()});
  });
}

}  // namespace ombrelin
