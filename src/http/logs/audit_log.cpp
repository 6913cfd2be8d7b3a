#include "http/logs/audit_log.h"

#include <optional>
#include <string>

#include "foundation/dates.h"
#include "foundation/errors.h"
#include "foundation/files.h"
#include "foundation/printf.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "http/logs/log_file.h"
#include "http/logs/log_text.h"
#include "http/logs/system_messages.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "store/folders/store_path.h"

namespace ombrelin {
namespace {

constexpr std::string_view kAuditingKey = "Auditing";
constexpr std::string_view kPurgeFlagText = "This file is a flag file that denotes that a system change has occurred";

KeptSetting<bool> AuditingIsOn([] { return GetRegistryWord(kAuditingKey, "Status") == 1U; });
KeptSetting<std::int64_t> LowestAuditLevel([]() -> std::int64_t {
  return GetRegistryWord(kAuditingKey, "Level").value_or(0);
});

bool HasMailStore(std::string_view postoffice) {
  const auto root = GetPostofficeRootPath(postoffice);
  return root && FolderExists(JoinPath(*root, "MAILROOT"));
}

/// The folder that the entry belongs in, ready for it; none when it is not to be written.
std::optional<std::string> PrepareFolder(std::string_view postoffice, std::string_view mailbox,
                                         AuditCategory category) {
  const std::string root = JoinPath(GetConfigurationDirectory(), "Audit");
  if (!CreateDirectories(root)) return std::nullopt;
  if (!HasMailStore(postoffice)) return root;
  if (!IsPlainName(mailbox)) return std::nullopt;

  const std::string folder = JoinPath(root, postoffice, mailbox);
  if (category != AuditCategory::Abuse) CreateDirectories(folder);
  return FolderExists(folder) ? std::optional(folder) : std::nullopt;
}

FileStatus AppendWhenFree(const std::string& path, std::string_view line) {
  auto file = File::Open(path, OpenMode::Append);
  if (!file) return file.Error();
  const Seconds patience(GetRegistryWord(kAuditingKey, "Write Timeout").value_or(80));
  const FileStatus locked = file->LockExclusively(patience);
  return locked ? file->Write(line) : locked;
}

void AppendEntry(const std::string& folder, const AuditEntry& entry, std::string_view text) {
  const std::string path = JoinPath(folder, Concat("AUDIT-", LogDateText(), ".log"));
  const FileStatus status =
      AppendWhenFree(path, Printf("%s\t[%d.%d] %s\r\n", GetTime(), entry.Category, entry.Level, text));
  if (status || status.Error() == FileError::InvalidName) return;
  RaiseError(EventType::Error,
             Printf("Timed out waiting to access audit file (%s) to log %s. Result=%ld", path, text, status.Error()),
             "TD", kLogFailureEventId);
}

void PurgeOldFiles(const std::string& folder) {
  const std::int64_t retention = GetRegistryWord(kAuditingKey, "Retention Minutes").value_or(7200);
  const auto is_old = [&](const std::string& path) { return GetFileAge(path, AgeUnit::Minutes) > retention; };

  const std::string flag = JoinPath(folder, "_purge.dat");
  if (FileExists(flag) && !is_old(flag)) return;
  for (const std::string& name : ListNames(folder, "*.log", EntryKind::Files).value_or({})) {
    const std::string path = JoinPath(folder, name);
    if (!name.starts_with('.') && is_old(path)) RemoveFile(path);
  }
  (void)ReplaceFile(flag, kPurgeFlagText, {.Modified = Now(), .Flush = false});
}

}  // namespace

void WriteAuditEntry(const AuditEntry& entry) {
  if (!AuditingIsOn() || entry.User.empty() || entry.Level < LowestAuditLevel()) return;

  const std::string postoffice = entry.Postoffice.empty() ? GetDefaultPostoffice() : std::string(entry.Postoffice);
  const std::string_view mailbox = TerminateAtChar(entry.User, '@');
  const std::string text = LogField(
      entry.ClientAddress.empty() ? std::string(entry.Text) : Concat(entry.Text, ". Client IP: ", entry.ClientAddress));

  if (const auto folder = PrepareFolder(postoffice, mailbox, entry.Category)) {
    AppendEntry(*folder, entry, text);
    PurgeOldFiles(*folder);
  }
  if (entry.Level == kCriticalAuditLevel) {
    SystemMessages_Append(entry.MessageId, text, SystemMessageSeverity::Critical, postoffice, mailbox);
  }
}

}  // namespace ombrelin
