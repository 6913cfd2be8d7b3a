/*
 * Turns lines of an activity table into entries and back, decides which lines belong to a
 * connection or to an earlier run, and reads and replaces the table's file. ReadActivityTable
 * gives raw lines, which a caller parses, compares and hands back to ApplyChanges. Nothing here
 * takes the table's lock file, so the read and the replacement belong inside one hold of it, or
 * lines that another writer adds in between would be lost.
 */
#include "store/notify/activity_table.h"

#include "foundation/files.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "platform/file.h"
#include "store/notify/tab_fields.h"

namespace ombrelin {
namespace {

constexpr Seconds kExclusiveOpenTimeOut(1);
constexpr Milliseconds kDeleteWait(15);

// An absent setting compares unequal to 1, so tables are then read without the exclusive lock.
bool OpensTablesExclusively() {
  static KeptSetting<bool> exclusive([] { return GetRegistryWord(kServerKey, "Activity Lock Type") == 1U; });
  return exclusive();
}

FileResult<std::string> ReadTableText(std::string_view path) {
  if (!OpensTablesExclusively()) return ReadFile(path);
  FileResult<File> file = File::Open(path, OpenMode::Read);
  if (!file) return file.Error();
  if (const FileStatus locked = file->LockExclusively(kExclusiveOpenTimeOut); !locked) return locked.Error();
  return ReadFile(path);
}

}  // namespace

NotificationEntry NotificationEntry::ParseFromString(std::string_view line) {
  std::vector<std::string_view> fields = SplitDelimitedString(line, '\t');
  // Pads a short line with empty fields and cuts a long one, so the nine indexes below are valid
  // for any input.
  fields.resize(9);
  return {.Server = std::string(fields[0]),
          .Protocol = std::string(fields[1]),
          .Status = std::string(fields[2]),
          .IPAddress = std::string(fields[3]),
          .PortNumber = ToInt(fields[4]),
          .TimeStamp = ToInt64(fields[5]),
          .Folder = std::string(fields[6]),
          .SignalAddress = ToInt64(fields[7]),
          .ServerSession = std::string(fields[8])};
}

std::string NotificationEntry::ToLine() const {
  return JoinTabFields({Server, Protocol, Status, IPAddress, std::to_string(PortNumber), std::to_string(TimeStamp),
                        Folder, std::to_string(SignalAddress), ServerSession});
}

std::string_view NotifyProtocolOf(std::string_view protocol) { return TerminateAtChar(protocol, '-'); }

bool SessionExpired(const NotificationEntry& line, std::string_view server, std::string_view protocol,
                    std::string_view server_session) {
  // A line without a session counts as expired too, since empty differs from the caller's session.
  // Protocols are compared up to the '-', so "A-1" and "A-2" are one service.
  return !server.empty() && EqualsNoCase(line.Server, server) &&
         EqualsNoCase(NotifyProtocolOf(line.Protocol), NotifyProtocolOf(protocol)) && !server_session.empty() &&
         !EqualsNoCase(line.ServerSession, server_session);
}

bool SessionExists(const NotificationEntry& line, std::string_view server, std::string_view address, int32_t port) {
  return (server.empty() || EqualsNoCase(line.Server, server)) && (port == -1 || line.PortNumber == port) &&
         (address.empty() || EqualsNoCase(line.IPAddress, address));
}

bool IsSelf(const NotificationEntry& line, std::string_view address, int32_t port) {
  // Port 0 becomes -1, which SessionExists takes as any port.
  return SessionExists(line, {}, address, port > 0 ? port : -1);
}

int GetNotificationWaitTimeOut() {
  static KeptSetting<int> seconds(
      [] { return static_cast<int>(GetRegistryWord(kProvidersKey, "Store Notification Wait Timeout").value_or(100)); });
  return seconds();
}

FileResult<std::vector<std::string>> ReadActivityTable(std::string_view path) {
  const FileResult<std::string> text = ReadTableText(path);
  if (!text) return text.Error();
  std::vector<std::string> lines;
  for (std::string_view line : SplitDelimitedString(*text, '\n')) {
    line = TrimRight(line, "\r");
    if (!line.empty()) lines.emplace_back(line);
  }
  return lines;
}

FileStatus ApplyChanges(std::string_view path, const std::vector<std::string>& lines) {
  // A failed deletion is reported as AccessDenied, whatever its cause.
  if (lines.empty()) return DeleteWithRetry(path, 1, kDeleteWait) ? FileError::None : FileError::AccessDenied;
  return ReplaceFile(path, stringVectorJoin(lines, "\n"));
}

}  // namespace ombrelin
