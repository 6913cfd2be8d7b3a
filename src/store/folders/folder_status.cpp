#include "store/folders/folder_status.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "foundation/debug_log.h"
#include "foundation/files.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "store/folders/folder_paths.h"

namespace ombrelin {
namespace {

static_assert(sizeof(FOLDERSTATUSTYPE) == 52 && std::endian::native == std::endian::little,
              "the file holds the record as it lies in memory");

FOLDERSTATUSTYPE Consistent(FOLDERSTATUSTYPE status) {
  status.Messages = std::max(status.Messages, 0);
  for (int32_t* counter : {&status.Deleted, &status.Answered, &status.Seen, &status.Recent, &status.New}) {
    *counter = std::clamp(*counter, 0, status.Messages);
  }
  return status;
}

// The record at the start of a file, limited as the file's readers limit it.
std::optional<FOLDERSTATUSTYPE> RecordOf(const FileResult<std::string>& bytes) {
  FOLDERSTATUSTYPE status;
  if (!bytes || bytes->size() < sizeof status) return std::nullopt;
  std::memcpy(&status, bytes->data(), sizeof status);
  return Consistent(status);
}

// `existing` is the file opened for update and `before` what it held, read one byte past the record; it then holds
// what was written.
bool WriteRecord(std::string_view file, FileResult<File>& existing, FileResult<std::string>& before,
                 const FOLDERSTATUSTYPE& status) {
  const FOLDERSTATUSTYPE record = Consistent(status);
  const std::string_view bytes(reinterpret_cast<const char*>(&record), sizeof record);
  // Counters that have not changed leave the file alone, so that a rescan which finds nothing writes nothing.
  if (before && *before == bytes) return true;
  // Rewritten where it stands, as a record of one sector that can be worked out again needs no copy: a copy and a
  // rename would make a new file and drop the old one on every save. Only a longer file has something to cut off.
  FileStatus written = existing ? existing->WriteAt(0, bytes) : ReplaceFile(file, bytes, {.Flush = false});
  if (existing && written && (!before || before->size() > sizeof record)) written = existing->Truncate(sizeof record);
  if (!written && !written.NotFound()) {
    DebugLog("Cache File: %s could not be written. Error: %d\n", file, written.Error());
  }
  if (existing && written) before = std::string(bytes);
  return static_cast<bool>(written);
}

}  // namespace

std::optional<FOLDERSTATUSTYPE> GetCacheDetailsFromFile(std::string_view file) {
  const FileResult<File> opened = FileOpener(file, OpenMode::Read);
  if (!opened) {
    if (!opened.NotFound()) DebugLog("Cache File: %s could not be opened. Error: %ld\n", file, opened.Error());
    return std::nullopt;
  }
  return RecordOf(opened->ReadAt(0, sizeof(FOLDERSTATUSTYPE)));
}

bool SetCacheDetailsToFile(std::string_view file, const FOLDERSTATUSTYPE& status) {
  auto existing = File::Open(file, OpenMode::Update);
  FileResult<std::string> before =
      existing ? existing->ReadAt(0, sizeof(FOLDERSTATUSTYPE) + 1) : FileResult<std::string>(existing.Error());
  return WriteRecord(file, existing, before, status);
}

FolderStatusFile::FolderStatusFile(std::string_view file)
    : path_(file), file_(FileOpener(file, OpenMode::Update)), before_(file_.Error()) {
  if (file_) {
    before_ = file_->ReadAt(0, sizeof(FOLDERSTATUSTYPE) + 1);
    counters_ = RecordOf(before_);
  } else if (!file_.NotFound()) {
    // One that may be read but not written is read as readers read it.
    counters_ = GetCacheDetailsFromFile(file);
  }
}

bool FolderStatusFile::Write(const FOLDERSTATUSTYPE& status) {
  if (!file_ && !file_.NotFound()) return SetCacheDetailsToFile(path_, status);
  return WriteRecord(path_, file_, before_, status);
}

bool SetCachedStatus(std::string_view postoffice, std::string_view mailbox, std::string_view folder,
                     const FOLDERSTATUSTYPE& status) {
  if (mailbox.empty() || folder.empty()) return false;
  const std::optional<std::string> directory = GetFolderRootPath(postoffice, mailbox, folder);
  return directory && SetCacheDetailsToFile(JoinPath(*directory, kFolderStatusFile), status);
}

}  // namespace ombrelin
