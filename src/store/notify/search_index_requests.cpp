/*
 * Records changes for a mailbox in two steps: lines are appended to a journal in the mailbox's
 * index directory, then an empty file named after the mailbox goes into a queue directory. Both
 * steps run after the index directory's lock is taken, and if the lock or either step fails, a
 * flag file is written in the index directory instead. The overloads that take one value or a
 * second folder end in the one that takes a span.
 */
#include "store/notify/search_index_requests.h"

#include <optional>

#include "foundation/files.h"
#include "foundation/locks.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "store/folders/store_path.h"
#include "store/notify/tab_fields.h"

namespace ombrelin {
namespace {

constexpr std::string_view kJournalFile = "_srchidx.upd";
constexpr std::string_view kJournalLockFile = "_srchidx.blk";
constexpr std::string_view kRebuildFlagFile = "_srchidx.dty";

// Used as the number of lock attempts, not as a length of time; 100 when the registry holds no
// value.
int GetIndexNotificationWaitTimeOut() {
  static KeptSetting<int> seconds([] {
    return static_cast<int>(GetRegistryWord(kProvidersKey, "Index Update Notification Wait Timeout").value_or(100));
  });
  return seconds();
}

std::optional<std::string> GetMailboxSearchIndexPath(std::string_view postoffice, std::string_view mailbox) {
  return BuildStorePath(StoreArea::SearchIndex, postoffice, mailbox);
}

// Creates the directory when it is missing. Overwrite mode means that writing the same name twice
// leaves one file, so repeated requests for a mailbox do not pile up.
bool WriteEmptyFile(std::string_view directory, std::string_view name) {
  return (FolderExists(directory) || CreateDirectories(directory)) &&
         File::Open(JoinPath(directory, name), OpenMode::Overwrite);
}

// "Inbox" becomes "\Inbox", while "\Inbox" stays as it is. An empty name would become "\".
std::string WithLeadingBackslash(std::string_view folder) {
  return Concat(folder.starts_with('\\') ? "" : "\\", folder);
}

std::string JournalLines(std::string_view category, std::string_view action, std::string_view folder,
                         std::span<const std::string> values) {
  const std::string path = WithLeadingBackslash(folder);
  // The line end is added after the join, which would otherwise turn its two control characters
  // into '_'.
  const auto line = [&](std::string_view value) { return JoinTabFields({category, action, path, value}) + "\r\n"; };
  std::string lines;
  for (const std::string& value : values) lines += line(value);
  // An empty span still gives one line, with an empty last field, so that the change itself is not
  // lost. Two values give two lines that differ only in that field.
  return values.empty() ? line({}) : lines;
}

}  // namespace

bool MailboxSearchIndexingEnabled() {
  static KeptSetting<bool> enabled(
      [] { return GetRegistryWord(kServerKey, "Mailbox Search Indexing Enabled").value_or(0) != 0; });
  return enabled();
}

void RecordSearchIndexUpdateOperation(std::string_view category, std::string_view postoffice, std::string_view mailbox,
                                      std::string_view action, std::string_view folder,
                                      std::span<const std::string> values) {
  if (!MailboxSearchIndexingEnabled() || action.empty() || folder.empty()) return;
  const std::optional<std::string> directory = GetMailboxSearchIndexPath(postoffice, mailbox);
  // Without a directory there is no place for the journal or for the flag, so nothing is recorded
  // or marked.
  if (!directory) return;

  BlockFileLock lock;
  const BlockFileWait wait{.RetryForever = false, .MaxAttempts = GetIndexNotificationWaitTimeOut()};
  // The order matters: the mailbox is queued only once its lines are in the journal, so a request
  // is not written for a change that failed to be appended. If only the queueing fails, the lines
  // stay in the journal and the flag is written as well.
  const bool recorded =
      lock.PerformLock(*directory, kJournalLockFile, wait) &&
      AppendToFile(JoinPath(*directory, kJournalFile), JournalLines(category, action, folder, values)) &&
      QueueMailboxSearchIndexRequest(postoffice, mailbox);
  if (!recorded) MarkMailboxSearchIndexDirty(postoffice, mailbox);
}

void RecordSearchIndexUpdateOperation(std::string_view category, std::string_view postoffice, std::string_view mailbox,
                                      std::string_view action, std::string_view folder, std::string_view value) {
  // An array of one selects the span overload, so an empty value is still written as one line.
  const std::string values[] = {std::string(value)};
  RecordSearchIndexUpdateOperation(category, postoffice, mailbox, action, folder, values);
}

void RecordSearchIndexFolderUpdateOperation(std::string_view postoffice, std::string_view mailbox,
                                            std::string_view action, std::string_view folder,
                                            std::string_view second_folder) {
  // An empty second folder must stay empty here, because the helper would turn it into "\" and so
  // name a folder.
  const std::string value = second_folder.empty() ? std::string() : WithLeadingBackslash(second_folder);
  RecordSearchIndexUpdateOperation("Folder", postoffice, mailbox, action, folder, value);
}

void MarkMailboxSearchIndexDirty(std::string_view postoffice, std::string_view mailbox) {
  if (!MailboxSearchIndexingEnabled()) return;
  if (const auto directory = GetMailboxSearchIndexPath(postoffice, mailbox))
    WriteEmptyFile(*directory, kRebuildFlagFile);
}

bool MailboxSearchIndexExists(std::string_view postoffice, std::string_view mailbox) {
  const std::optional<std::string> directory = GetMailboxSearchIndexPath(postoffice, mailbox);
  // A refused path, a listing that fails and an empty "Index" directory all count as having no
  // index.
  return directory && !ListNames(JoinPath(*directory, "Index")).value_or({}).empty();
}

bool QueueMailboxSearchIndexRequest(std::string_view postoffice, std::string_view mailbox) {
  // With the setting off there is nothing to queue, which counts as success and not as a failed
  // write.
  if (!MailboxSearchIndexingEnabled()) return true;
  if (!IsValidStoreName(postoffice) || !IsValidStoreName(mailbox)) return false;
  const std::string_view queue =
      MailboxSearchIndexExists(postoffice, mailbox) ? "UpdateRequests" : "InitialisationRequests";
  return WriteEmptyFile(JoinPath(GetConfigurationDirectory(), "MailboxSearchIndexing", queue),
                        Concat(mailbox, "@", postoffice, ".upd"));
}

}  // namespace ombrelin
