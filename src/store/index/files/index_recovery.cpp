#include "store/index/files/index_recovery.h"

#include "foundation/files.h"
#include "foundation/strings.h"
#include "platform/process.h"
#include "store/folders/folder_status.h"
#include "store/index/files/index_cache.h"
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

// A row of an older copy goes back under its own UID, unless a newer row holds its item or its UID.
void AddRowsOfCopy(IndexTable& rows, const IndexTable& copy) {
  for (const RowSlot& slot : copy.Slots()) {
    if (slot.Row && !rows.FindId(slot.Row->Id()) && !rows.FindUid(slot.Uid)) rows.Add(*slot.Row);
  }
  rows.RaiseLastUid(copy.LastUid());
}

// What else remembers the folder: the index as this process last saw it, and the folder's counters, whose last UID
// outlives the index file. No UID that any of them knows is given again.
void AddCopiesKnown(IndexTable& rows, const IndexFileName& file) {
  if (const auto last_seen = SharedIndexCache().LastKnown(file.Path())) AddRowsOfCopy(rows, last_seen->Table);
  if (const auto counters = GetCacheDetailsFromFile(JoinPath(file.Folder, kFolderStatusFile))) {
    rows.RaiseLastUid(static_cast<uint32_t>(counters->LastUID));
  }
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
  // The rows that are whole in the damaged file are the newest there are.
  IndexTable rows(damaged.Table);
  if (backup.Index) AddRowsOfCopy(rows, backup.Index->Table);
  AddCopiesKnown(rows, file);
  return std::make_shared<const StoredIndex>(
      StoredIndex{.Table = std::move(rows), .File = damaged.File, .Damaged = true});
}

std::shared_ptr<const StoredIndex> RecoverMissingIndex(const IndexFileName& file) {
  IndexTable rows;
  AddCopiesKnown(rows, file);
  if (rows.LastUid() == 0) return nullptr;
  return std::make_shared<const StoredIndex>(StoredIndex{.Table = std::move(rows), .Damaged = true});
}

}  // namespace ombrelin
