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

}  // namespace

std::optional<FOLDERSTATUSTYPE> GetCacheDetailsFromFile(std::string_view file) {
  const FileResult<File> opened = FileOpener(file, OpenMode::Read);
  if (!opened) {
    if (!opened.NotFound()) DebugLog("Cache File: %s could not be opened. Error: %ld\n", file, opened.Error());
    return std::nullopt;
  }
  FOLDERSTATUSTYPE status;
  const FileResult<std::string> bytes = opened->ReadAt(0, sizeof status);
  if (!bytes || bytes->size() != sizeof status) return std::nullopt;
  std::memcpy(&status, bytes->data(), sizeof status);
  return Consistent(status);
}

bool SetCacheDetailsToFile(std::string_view file, const FOLDERSTATUSTYPE& status) {
  const FOLDERSTATUSTYPE record = Consistent(status);
  const std::string_view bytes(reinterpret_cast<const char*>(&record), sizeof record);
  // Counters that have not changed leave the file alone, so that a rescan which finds nothing writes nothing.
  auto existing = File::Open(file, OpenMode::Update);
  const FileResult<std::string> before = existing ? existing->ReadAt(0, sizeof record + 1) : existing.Error();
  if (before && *before == bytes) return true;
  // Rewritten where it stands, as a record of one sector that can be worked out again needs no copy: a copy and a
  // rename would make a new file and drop the old one on every save. Only a longer file has something to cut off.
  FileStatus written = existing ? existing->WriteAt(0, bytes) : ReplaceFile(file, bytes, {.Flush = false});
  if (existing && written && (!before || before->size() > sizeof record)) written = existing->Truncate(sizeof record);
  if (!written && !written.NotFound()) {
    DebugLog("Cache File: %s could not be written. Error: %d\n", file, written.Error());
  }
  return static_cast<bool>(written);
}

bool SetCachedStatus(std::string_view postoffice, std::string_view mailbox, std::string_view folder,
                     const FOLDERSTATUSTYPE& status) {
  if (mailbox.empty() || folder.empty()) return false;
  const std::optional<std::string> directory = GetFolderRootPath(postoffice, mailbox, folder);
  return directory && SetCacheDetailsToFile(JoinPath(*directory, kFolderStatusFile), status);
}

}  // namespace ombrelin
