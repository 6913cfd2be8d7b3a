#include "store/index/files/index_file.h"

#include "foundation/dates.h"
#include "foundation/debug_log.h"
#include "foundation/errors.h"
#include "foundation/files.h"
#include "foundation/strings.h"
#include "foundation/xml_text.h"
#include "platform/code_pages.h"
#include "platform/file_system.h"
#include "store/folders/change_stamp.h"
#include "store/folders/index_file_lock.h"
#include "store/index/files/dom_form.h"
#include "store/index/files/id_order.h"
#include "store/index/files/index_cache.h"
#include "store/index/files/index_settings.h"
#include "store/index/files/keys_file.h"
#include "store/index/files/streamed_reader.h"
#include "store/index/files/streamed_writer.h"
#include "store/index/table/flag_counts.h"
#include "store/index/table/table_changes.h"
#include "store/index/table/working_table.h"

namespace ombrelin {
namespace {

void CreateTimestampFile(std::string_view folder) {
  auto file = File::Open(JoinPath(folder, "_index.dat"), OpenMode::CreateNew);
  if (file) (void)file->Write("Index Timestamp file");
}

// What the file will give back for a text.
std::string AsStored(std::string_view text, const IndexSettings& settings) {
  if (!settings.StreamedWriter) return ToUtf8(ToUtf16(PrepareCppStringSafeForXML(text)));
  return settings.RequiresValidUtf8 ? UTF8_Validate(text) : std::string(text);
}

// The saved table goes into the cache, so it must hold exactly what a reader of the file would get.
void CleanEditedRows(IndexTable& table, const IndexSettings& settings) {
  std::vector<std::pair<std::string_view, std::string>> cleaned;
  for (const size_t slot : table.EditedSlots()) {
    cleaned.clear();
    for (const auto property : *table.Slots()[slot].Row) {
      if (property.IsKey() || !HasControlCharacters(property.Value)) continue;
      cleaned.emplace_back(property.Key->Name, AsStored(property.Value, settings));
    }
    for (const auto& [name, text] : cleaned) table.Set(slot, name, text);
  }
}

void ReportFailedSave(const IndexFileName& file, FileStatus status) {
  const std::string text =
      status.NotFound()
          ? Concat("Failed to serialise index: ", file.Folder,
                   ". The folder does not exist, so the index file could not be written.\n")
          : Printf("Failed to serialise index: %s. A File Access error occurred (%d). No data can be written.\n",
                   file.Folder, status.Error());
  DebugMessage(text);
  ReportSerializationError(text);
}

// The DOM form's older layout, which holds its rows by ID and its last UID not in the "x" form.
bool WritesOldForm(const IndexSettings& settings) { return !settings.StreamedWriter && settings.OldDomFormat; }

// Whether a file whose rows are right must be written all the same.
bool NeedsRewrite(const StoredIndex& stored, const IndexSettings& settings) {
  if (!stored.File || stored.Damaged) return true;
  return settings.StreamedWriter && (stored.OldForm || NeedsGarbageCollection(stored));
}

// Where the last stamp that ran well ahead of the clock is kept, as the time of an empty file.
constexpr std::string_view kStampSuffix = ".stamp";
constexpr int64_t kStepSeconds = 2;

// The stamps of a folder may run ahead of the clock, and a device may hold any of them. The index that replaces a
// damaged or lost file must follow them all, or a device would be told that nothing changed: so it follows the
// damaged file, the last stamp kept and the index as this process last saw it, and lies two steps past the clock. A
// stamp that is not kept lies at most a step past the clock of its save, and so before that.
FileTime RebuiltStamp(const IndexFileName& file, const StoredIndex& before) {
  FileTime last = FILETIME_AddSeconds(Now(), kStepSeconds);
  const auto later = [&](std::optional<FileTime> stamp) {
    if (stamp && *stamp > last) last = *stamp;
  };
  if (before.File) later(before.File->Modified);
  later(GetFileModifiedFileTime(file.Path(kStampSuffix)));
  if (const auto known = SharedIndexCache().LastKnown(file.Path()); known && known->File) later(known->File->Modified);
  return NextChangeStamp(last);
}

// Only a stamp more than a step ahead can be one that a rebuild would otherwise meet. A stamp that cannot be kept
// costs nothing now: the index is saved, and the keeping is tried again at the next save that runs ahead.
void KeepStampIfAhead(const IndexFileName& file, FileTime stamp) {
  if (stamp <= FILETIME_AddSeconds(Now(), kStepSeconds)) return;
  const std::string path = file.Path(kStampSuffix);
  if (!SetFileModifiedTime(path, stamp).NotFound()) return;
  if (File::Open(path, OpenMode::CreateNew)) static_cast<void>(SetFileModifiedTime(path, stamp));
}

}  // namespace

std::string IndexFileName::Path(std::string_view suffix) const {
  return JoinPath(Folder, Concat(Kind == StoreKind::ContactGroups ? "_groups" : "_index", suffix));
}

std::string IndexFileName::LockPath() const {
  return JoinPath(Folder, Kind == StoreKind::ContactGroups ? kGroupsLockFile : kIndexLockFile);
}

std::shared_ptr<const StoredIndex> ReadIndexFile(const IndexFileName& file) {
  const std::string path = file.Path();
  const auto on_disk = GetFileInfo(path);
  if (on_disk.NotFound()) return std::make_shared<const StoredIndex>();

  const IndexSettings settings = GetIndexSettings();
  if (settings.StreamedReader && settings.TimestampFile) CreateTimestampFile(file.Folder);
  if (auto cached = on_disk ? SharedIndexCache().Find(path, *on_disk) : nullptr) return cached;

  std::shared_ptr<const StoredIndex> stored = ParseIndexFile(path);
  if (stored && !stored->Damaged) SharedIndexCache().Keep(path, stored);
  return stored;
}

std::shared_ptr<const StoredIndex> FindCachedIndexFile(const IndexFileName& file) {
  const std::string path = file.Path();
  const auto on_disk = GetFileInfo(path);
  if (on_disk.NotFound()) return std::make_shared<const StoredIndex>();
  return on_disk ? SharedIndexCache().Find(path, *on_disk) : nullptr;
}

std::shared_ptr<StoredIndex> ParseIndexFile(std::string_view path) {
  const auto file = CreateFileWithRetry(path, OpenMode::Read);
  const FileResult<FileInfo> info = file ? file->Info() : file.Error();
  if (!info) {
    ReportSerializationError(Printf("Failed to open index %s (%d).", path, info.Error()));
    return nullptr;
  }

  FileResult<StoredIndex> stored =
      GetIndexSettings().StreamedReader ? ReadStreamedIndex(*file, path) : ReadDomIndex(*file, path);
  if (!stored) {
    ReportSerializationError(Printf("Warning. Read/write error on index file (bad{%d}). %s", stored.Error(), path));
    return nullptr;
  }
  stored->File = *info;
  if (WritesOldForm(GetIndexSettings())) stored->IdOrder = IdOrderOfFile(stored->Table);
  return std::make_shared<StoredIndex>(std::move(*stored));
}

bool WriteIndexFile(WorkingTable& table, const IndexFileName& file) {
  const IndexSettings settings = GetIndexSettings();
  const std::shared_ptr<const StoredIndex> before = table.Stored();
  const bool rewrite = NeedsRewrite(*before, settings);
  if (!table.IsEdited() && !rewrite) return true;

  IndexTable& rows = table.Edit();
  rows.Compact();
  CleanEditedRows(rows, settings);
  const TableChanges changes = CompareTables(before->Table, rows);
  if (!changes.Any() && !rewrite) {
    table.Reset(before);
    return true;
  }

  const std::string path = file.Path();
  const std::optional<FileTime> old_stamp = before->File ? std::optional(before->File->Modified) : std::nullopt;
  const FileTime stamp = before->Damaged               ? RebuiltStamp(file, *before)
                         : old_stamp && !changes.Any() ? *old_stamp
                                                       : NextChangeStamp(old_stamp);

  std::optional<StreamedLayout> layout;
  std::vector<uint32_t> id_order;
  FileStatus status;
  if (settings.StreamedWriter) {
    FileResult<StreamedLayout> written = WriteStreamedIndex(path, *before, rows, changes, stamp);
    status = written.Error();
    if (written) layout = std::move(*written);
  } else {
    if (WritesOldForm(settings)) id_order = KeepIdOrder(*before, rows, changes);
    status = WriteDomIndex(path, rows, id_order, stamp);
  }
  const FileResult<FileInfo> info = status ? GetFileInfo(path) : status.Error();
  if (!info) {
    ReportFailedSave(file, info.Error());
    return false;
  }

  KeepStampIfAhead(file, stamp);
  if (layout && settings.OffsetIndex) WriteKeysFile(file, rows, *layout);
  if (!settings.StreamedReader) layout.reset();
  // Counted once for a version that was read, and from then on carried over from the changes.
  FOLDERSTATUSTYPE counters =
      before->Counters ? CountFlagsAfter(*before->Counters, before->Table, rows, changes) : CountFlags(rows);
  table.Reset(std::make_shared<const StoredIndex>(StoredIndex{
      std::move(rows), *info, std::move(layout), WritesOldForm(settings), false, std::move(id_order), counters}));
  SharedIndexCache().Keep(path, table.Stored());
  return true;
}

void ReportSerializationError(std::string_view text) {
  RaiseError(EventType::Error, Concat("[", GetFileNameFromPath(ProgramPath()), "] ", text));
}

}  // namespace ombrelin
