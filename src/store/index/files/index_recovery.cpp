#include "store/index/files/index_recovery.h"

#include "foundation/files.h"
#include "foundation/strings.h"
#include "platform/process.h"
#include "store/index/files/index_settings.h"

namespace ombrelin {
namespace {

constexpr std::string_view kBackupSuffix = ".xml.bak";
constexpr std::string_view kDamagedSuffix = ".xml.bad";

bool BackupSupported(const IndexFileName& file) {
  const IndexSettings settings = GetIndexSettings();
  return settings.Backup && settings.StreamedReader && file.Kind != StoreKind::ContactGroups;
}

struct RestoredBackup {
  std::shared_ptr<StoredIndex> Index{};  ///< null without a sound backup
  std::string Report{};
};

RestoredBackup RestoreSerialisationBackup(const IndexFileName& file) {
  const std::string path = file.Path(kBackupSuffix);
  if (!BackupSupported(file)) return {};
  if (!FileExists(path)) {
    return {.Report = " Unable to find recovery index. Recovering Index (there may be some flag loss)"};
  }

  const std::shared_ptr<StoredIndex> backup = ParseIndexFile(path);
  if (!backup) {
    return {.Report = Concat(" Failed to restore backup index. RestoreSerialisationBackup returned:",
                             std::to_string(LastSystemError()))};
  }
  if (backup->Damaged) {
    RemoveFile(path);
    return {.Report = " Backup Index is also corrupt."};
  }
  return {backup, " Successfully loaded recovery index."};
}

}  // namespace

bool BackupIsDue(const IndexFileName& file) {
  if (!BackupSupported(file)) return false;
  const std::string backup = file.Path(kBackupSuffix);
  return !FileExists(backup) || GetFileAge(backup, AgeUnit::Minutes) > GetIndexSettings().BackupIntervalMinutes;
}

void BackupSerialisation(const IndexFileName& file) {
  if (!BackupIsDue(file)) return;
  const FileStatus status = CopyFile(file.Path(), file.Path(kBackupSuffix), {.Modified = Now()});
  if (!status && !status.NotFound()) WriteStandardOutput("Exception occurred when backing up\n");
}

std::shared_ptr<const StoredIndex> RecoverSerialisation(const IndexFileName& file, const StoredIndex& damaged) {
  // The copy is only evidence: a full disk must not keep the folder from being rebuilt.
  (void)CopyFile(file.Path(), file.Path(kDamagedSuffix));

  RestoredBackup backup = RestoreSerialisationBackup(file);
  ReportSerializationError(Concat("Failed to deserialise index: ", file.Folder, ".", backup.Report, "\n"));
  IndexTable rows = backup.Index ? std::move(backup.Index->Table) : IndexTable(damaged.Table);
  // UIDs given since the backup was taken must not be given again.
  rows.RaiseLastUid(damaged.Table.LastUid());
  return std::make_shared<const StoredIndex>(
      StoredIndex{.Table = std::move(rows), .File = damaged.File, .Damaged = true});
}

}  // namespace ombrelin
