/*
 * Enters a connection in a directory's activity table, or takes it out again. Both entry points
 * check their arguments, take the directory's lock file and then read the whole table, sort its
 * lines into expired, own and foreign ones, and write the result back. Foreign lines are carried
 * over as their original text, not rebuilt from parsed fields. Lines left by an earlier run of the
 * same service are dropped along the way, so the table is cleaned whenever a connection comes or
 * goes.
 */
#include "store/notify/client_state.h"

#include <vector>

#include "foundation/dates.h"
#include "foundation/debug_log.h"
#include "foundation/errors.h"
#include "foundation/locks.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "store/notify/activity_table.h"

namespace ombrelin {
namespace {

// Anything shorter is debris, which a rewrite drops.
constexpr size_t kMinLineLength = 10;

// Address and port play no part, so one call clears out the lines of all connections of the
// earlier run.
bool IsFromEarlierRun(const NotificationEntry& line, const ClientConnection& connection) {
  return SessionExpired(line, connection.Server, connection.Protocol, connection.ServerSession);
}

// Protocol and session are not compared. The connection's empty fields and port -1 act as
// wildcards: with only a server set and port -1, each line of that server matches.
bool BelongsTo(const NotificationEntry& line, const ClientConnection& connection) {
  return SessionExists(line, connection.Server, connection.IPAddress, connection.PortNumber);
}

// Short lines are dropped from the result only; the file keeps them until a caller rewrites it. A
// missing table is passed on without a log entry, since it is an ordinary state that both callers
// handle themselves.
FileResult<std::vector<std::string>> ReadWholeLines(std::string_view table) {
  FileResult<std::vector<std::string>> lines = ReadActivityTable(table);
  if (lines) {
    std::erase_if(*lines, [](const std::string& line) { return line.size() < kMinLineLength; });
  } else if (!lines.NotFound()) {
    DebugLog("TQ-EXXXX: Serious Error: Failed to open file (%s) for input. Error = %ld.\n", table, lines.Error());
  }
  return lines;
}

bool Rewrite(std::string_view table, const std::vector<std::string>& lines) {
  const FileStatus written = ApplyChanges(table, lines);
  if (!written) {
    DebugLog("TQ-EXXXX: Serious Error: Failed to open file (%s) for output. Error = %ld.\n", table, written.Error());
  }
  return static_cast<bool>(written);
}

bool StartTable(std::string_view table, const NotificationEntry& own) {
  DebugLogByLevel(kActivityDebugLevel,
                  "TQ-IXXXX: Information: Adding connection to new activity file. Protocol=%s, IPAddress=%s, "
                  "PortNumber=%ld,Folder=%s.\n",
                  own.Protocol, own.IPAddress, own.PortNumber, own.Folder);
  if (ApplyChanges(table, {own.ToLine()})) return true;
  DebugLog(
      "TQ-EXXXX: Error: Unable to add connection to new activity file. Protocol=%s, IPAddress=%s, "
      "PortNumber=%ld,Folder=%s.\n",
      own.Protocol, own.IPAddress, own.PortNumber, own.Folder);
  return false;
}

// Puts the connection's line where its old one stood, or at the end when it had none.
bool EnterInTable(std::string_view table, const ClientConnection& connection, const NotificationEntry& own) {
  const FileResult<std::vector<std::string>> lines = ReadWholeLines(table);
  // Only a missing table may be started anew. After any other read error a new table would replace
  // the lines of other connections, so the call fails instead.
  if (!lines) return lines.NotFound() && StartTable(table, own);

  std::vector<std::string> kept;
  bool found = false;
  for (const std::string& text : *lines) {
    const NotificationEntry line = NotificationEntry::ParseFromString(text);
    // Expiry is tested before ownership. If a service restarts and its session goes from "1" to
    // "2", its old line is dropped even when address and port are the same, and the new line is
    // then appended below because nothing was found.
    if (IsFromEarlierRun(line, connection)) {
      DebugLogByLevel(kActivityDebugLevel,
                      "TQ-IXXXX: Information: Purging item from activity file (%s). Server=%s, NotifyProtocol=%s, "
                      "ServerSession=%s.\n",
                      table, connection.Server, NotifyProtocolOf(line.Protocol), line.ServerSession);
    } else if (BelongsTo(line, connection)) {
      // The whole line is replaced, so status, folder, time stamp and signal address are those of
      // the latest call.
      kept.push_back(own.ToLine());
      found = true;
    } else {
      kept.push_back(text);
    }
  }
  if (!found) {
    DebugLogByLevel(kActivityDebugLevel,
                    "TQ-IXXXX: Information: Adding connection to existing activity file. Protocol=%s, IPAddress=%s, "
                    "PortNumber=%ld,Folder=%s.\n",
                    own.Protocol, own.IPAddress, own.PortNumber, own.Folder);
    kept.push_back(own.ToLine());
  }
  return Rewrite(table, kept);
}

// Drops the connection's lines and the expired ones, and succeeds even when none matched, provided
// the table could be written back.
bool RemoveFromTable(std::string_view table, const ClientConnection& connection) {
  const FileResult<std::vector<std::string>> lines = ReadWholeLines(table);
  if (lines.NotFound()) {
    DebugLog(
        "TQ-EXXXX: Warning: Failed to access activity file (%s) for input. Client connection already removed (%ld).\n",
        table, lines.Error());
  }
  // A missing table counts as success, because the connection then has no line left to remove.
  // Other read errors fail and leave the file untouched.
  if (!lines) return lines.NotFound();

  std::vector<std::string> kept;
  for (const std::string& text : *lines) {
    const NotificationEntry line = NotificationEntry::ParseFromString(text);
    if (IsFromEarlierRun(line, connection)) {
      DebugLog("TQ-IXXXX: Information: Removed expired entry from activity file (%s). Protocol=%s, IP=%s,Port=%ld.\n",
               table, line.Protocol, line.IPAddress, line.PortNumber);
    } else if (BelongsTo(line, connection)) {
      DebugLogByLevel(kActivityDebugLevel,
                      "TQ-IXXXX: Information: Removed Entry from activity file (%s). Protocol=%s, IP=%s,Port=%ld.\n",
                      table, line.Protocol, line.IPAddress, line.PortNumber);
    } else {
      kept.push_back(text);
    }
  }
  // Short lines were dropped before this count: a table with 5 whole lines and 1 short one, of
  // which 2 go, is logged as 5 existing and 2 removed.
  DebugLogByLevel(kActivityDebugLevel,
                  kept.empty()
                      ? "TQ-IXXXX: Information: Deleting activity file (%s). Existing %ld, Removed %ld Items.\n"
                      : "TQ-IXXXX: Information: Updating activity file (%s). Existing %ld, Removed %ld Items.\n",
                  table, lines->size(), lines->size() - kept.size());
  // With no line kept, this deletes the file instead of leaving an empty one.
  return Rewrite(table, kept);
}

}  // namespace

bool SetClientState(const std::optional<CallingRequest>& request, std::string_view folder_path,
                    const ClientConnection& connection, std::string_view status, std::string_view folder) {
  return Reported([&] {
    if (request && request->Postoffice.empty()) {
      WriteStandardOutput(
          Printf("[%ld] SetClientState was called with no AccountName specified\n", request->ConnectionId));
      return false;
    }
    // Declared ahead of the table work so that it outlives it: reading and rewriting must be one
    // step under the lock, or two services could overwrite each other's lines.
    BlockFileLock lock;
    if (status.empty() || folder_path.empty() || !lock.PerformLock(folder_path, kActivityLockFile)) return false;

    return EnterInTable(JoinPath(folder_path, kActivityTableFile), connection,
                        {.Server = connection.Server,
                         .Protocol = connection.Protocol,
                         .Status = std::string(status),
                         .IPAddress = connection.IPAddress,
                         .PortNumber = connection.PortNumber,
                         .TimeStamp = TQ_TimeStamp(),
                         .Folder = std::string(folder),
                         .SignalAddress = request ? request->NotifyConnection : 0,
                         .ServerSession = connection.ServerSession});
  });
}

CloseClientResult CloseClientState(const std::optional<CallingRequest>& request, std::string_view folder_path,
                                   const ClientConnection& connection, ActivityWait wait) {
  return Reported([&] {
    if (request && request->Postoffice.empty()) {
      DebugLogByLevel(6, "[%ld] CloseClientState was called with no AccountName specified\n", request->ConnectionId);
      return CloseClientResult::Failed;
    }
    BlockFileLock lock;
    // Unlike SetClientState, closing sets its own patience: the caller chooses between waiting
    // without end and the configured limit.
    const BlockFileWait patience{.RetryForever = wait == ActivityWait::WithoutEnd,
                                 .MaxAttempts = GetNotificationWaitTimeOut()};
    if (folder_path.empty() || !lock.PerformLock(folder_path, kActivityLockFile, patience)) {
      // A lock that was not had in time is told apart from other failures, so the caller can see
      // that the table was busy and that the connection's line may still be there.
      return lock.TimedOut() ? CloseClientResult::TimedOut : CloseClientResult::Failed;
    }
    const bool removed = RemoveFromTable(JoinPath(folder_path, kActivityTableFile), connection);
    return removed ? CloseClientResult::Done : CloseClientResult::Failed;
  });
}

}  // namespace ombrelin
