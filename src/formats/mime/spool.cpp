#include "formats/mime/spool.h"

#include <algorithm>

#include "formats/mime/recipients.h"
#include "foundation/debug_log.h"
#include "foundation/files.h"
#include "foundation/strings.h"

namespace ombrelin {
namespace {

constexpr size_t kMaxQueueLineBytes = 24999;

std::string QueueDirectory(const SpoolLocation& location) {
  return JoinPath(location.ConnectorRoot, location.ConnectorCode, location.Queue.empty() ? "Outgoing" : location.Queue);
}

std::string CommandPath(const SpoolLocation& location) { return JoinPath(QueueDirectory(location), location.FileName); }

std::string Line(std::string_view key, std::string_view value) {
  return Concat(key, "=", StripLineBreaks(value), "\r\n");
}

bool IsSoundEntry(std::string_view entry) {
  if (entry.starts_with('[') && entry.ends_with(']')) entry = entry.substr(1, entry.size() - 2);
  return entry.empty() || IsSpoolableAddress(entry);
}

bool HasSoundAddresses(const SpoolCommand& command) {
  return !Trim(command.Recipients, "; ").empty() &&
         std::ranges::all_of(SplitDelimitedString(command.Recipients, ';'), IsSoundEntry) &&
         std::ranges::all_of(SplitDelimitedString(command.Sender, ';'), IsSoundEntry);
}

bool Publish(const SpoolLocation& location, const SpoolCommand& command, std::string_view lines) {
  return IsPlainName(location.FileName) && HasSoundAddresses(command) &&
         FileOrFolderExists(GetSpoolMessagePath(location)) && SetFileContents(CommandPath(location), lines);
}

}  // namespace

std::string GetSpoolMessagePath(const SpoolLocation& location) {
  return JoinPath(QueueDirectory(location), "Messages", location.FileName);
}

bool WriteSpoolMessage(const SpoolLocation& location, std::string_view message) {
  return IsPlainName(location.FileName) && SetFileContents(GetSpoolMessagePath(location), message);
}

bool WriteCommandMessage(const SpoolLocation& location, const SpoolCommand& command) {
  const std::string lines =
      Concat(Line("Recipients", command.Recipients), Line("Server", command.Server), Line("Sender", command.Sender),
             Line("Account", command.Account), Line("User", command.User), Line("Subject", command.Subject),
             Line("TimeAcquired", std::to_string(command.TimeAcquired)), Line("AuthenticationStatus", "1"),
             Line("ClientIP", command.ClientIP), Line("Status", command.Status));
  if (Publish(location, command, lines)) return true;
  DebugLog("Could not create command file %s\r\n", CommandPath(location));
  return false;
}

bool SystemSendMessage(const SpoolLocation& location, const SpoolCommand& command, std::string_view message) {
  if (!HasSoundAddresses(command)) return false;
  if (!FileOrFolderExists(GetSpoolMessagePath(location)) && !WriteSpoolMessage(location, message)) return false;

  const std::string time = std::to_string(command.TimeAcquired);
  return Publish(location, command,
                 Concat(Line("Recipients", command.Recipients), Line("Server", command.Server),
                        Line("Sender", command.Sender), Line("TimeAcquired", time), Line("NextSendTime", time),
                        Line("MessageID", location.FileName), Line("Status", "Undelivered")));
}

bool WriteQueueCommandFile(const SpoolLocation& location, const SpoolCommand& command) {
  std::string lines = Line("Recipients", command.Recipients);
  // Cutting the line would drop recipients unnoticed.
  if (lines.size() > kMaxQueueLineBytes) return false;
  if (!command.Server.empty()) lines += Line("Server", command.Server);
  lines += Line("Sender", command.Sender);
  lines += Line("Retries", "0");
  lines += Line("AuthenticationStatus", "1");
  lines += Line("MessageID", location.FileName);
  if (!command.Account.empty()) lines += Line("AccountName", command.Account);
  lines += Line("Status", command.Status);
  return Publish(location, command, lines);
}

}  // namespace ombrelin
