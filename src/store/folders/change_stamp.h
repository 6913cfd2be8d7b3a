// Change stamps. Devices see a time in steps of two seconds, yet no change may hide inside a step:
// a new stamp is the later of now and one step past the previous one. So stamps may run ahead of
// the clock, and readers test them for difference, never for order.
//
// The caller holds the lock of whatever it stamps, and stamps only what has changed.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/clock.h"

namespace ombrelin {

/// The stamp that follows `previous`; now when there is none.
FileTime NextChangeStamp(std::optional<FileTime> previous);

/// The same for a packed stamp, in UTC.
DosTime NextPackedChangeStamp(DosTime previous);

/// The same for a stamp in seconds since 1970.
int64_t NextUnixChangeStamp(int64_t previous);

/// The stamp that follows the last-write time of a file, which may be missing.
FileTime NextFileChangeStamp(std::string_view path);

/// The packed stamp that follows the last-write time of an item's file, as a file time: a rescan that compares the
/// file with its row sees the new version even where it falls into the step of the old one.
FileTime NextPackedFileChangeStamp(std::string_view path);

/// The packed stamp of a new item's file, which has no previous time: now, as a file time.
FileTime PackedChangeStampNow();

/// Replaces a file, whose new content and next stamp appear together. The stamp, or nothing when
/// the write failed and the old file stands.
[[nodiscard]] std::optional<FileTime> ReplaceStampedFile(std::string_view path, std::string_view content);

/// Moves an existing file to its next stamp. The stamp, or nothing on failure.
std::optional<FileTime> AdvanceChangeStamp(std::string_view path);

}  // namespace ombrelin
