#include "store/folders/change_stamp.h"

#include <algorithm>

#include "foundation/dates.h"
#include "foundation/files.h"
#include "platform/file.h"

namespace ombrelin {
namespace {

constexpr int64_t kStepSeconds = 2;

}  // namespace

FileTime NextChangeStamp(std::optional<FileTime> previous) {
  return previous ? std::max(Now(), FILETIME_AddSeconds(*previous, kStepSeconds)) : Now();
}

DosTime NextPackedChangeStamp(DosTime previous) {
  const DosTime next = ConvertToFileTime64(NextChangeStamp(ConvertFileTime64ToFileTime(previous)));
  // Past the last time that can be packed, start again from the clock.
  return next != 0 ? next : ConvertToFileTime64(Now());
}

int64_t NextUnixChangeStamp(int64_t previous) {
  return UnixTimeFromFileTime(NextChangeStamp(UnixTimeToFileTime(previous)));
}

FileTime NextFileChangeStamp(std::string_view path) { return NextChangeStamp(GetFileModifiedFileTime(path)); }

FileTime NextPackedFileChangeStamp(std::string_view path) {
  const std::optional<FileTime> previous = GetFileModifiedFileTime(path);
  const DosTime packed = previous ? NextPackedChangeStamp(ConvertToFileTime64(*previous)) : ConvertToFileTime64(Now());
  return ConvertFileTime64ToFileTime(packed);
}

FileTime PackedChangeStampNow() { return ConvertFileTime64ToFileTime(ConvertToFileTime64(Now())); }

std::optional<FileTime> ReplaceStampedFile(std::string_view path, std::string_view content) {
  const FileTime stamp = NextFileChangeStamp(path);
  if (!ReplaceFile(path, content, {.Modified = stamp})) return std::nullopt;
  return stamp;
}

std::optional<FileTime> AdvanceChangeStamp(std::string_view path) {
  const FileTime stamp = NextFileChangeStamp(path);
  if (!IncrementFileSystemTime(path, stamp)) return std::nullopt;
  return stamp;
}

}  // namespace ombrelin
