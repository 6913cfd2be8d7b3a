/*
 * Gathers trace lines in memory and writes them to a file in one go. The Write methods append only
 * while tracing is enabled, so otherwise text_ stays empty and OutputDebug returns before it
 * touches the disk. The time stamp given at construction begins each file name, which ties the
 * files of one trace together.
 */
#include "http/transaction_dump.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "foundation/files.h"
#include "foundation/printf.h"
#include "platform/process.h"

namespace ombrelin {

std::int64_t UniqueTimeStamp() {
  static std::atomic<std::int64_t> latest = 0;
  const std::int64_t now = TickCount();
  std::int64_t previous = latest.load();
  std::int64_t stamp = 0;
  do {
    // With `latest` and the clock both at 500 this gives 501. If another thread gets in first, the
    // failed exchange reloads `previous` and the stamp is worked out again.
    stamp = std::max(now, previous + 1);
  } while (!latest.compare_exchange_weak(previous, stamp));
  return stamp;
}

void WriteDumpFile(std::string_view path, std::string_view content, DumpCreation creation) {
  if (!CreateDirectories(GetParentFromPath(path))) return;
  static_cast<void>(
      ReplaceFile(path, content, {.Flush = false, .MustBeNew = creation == DumpCreation::OnlyWhenAbsent}));
}

HTTP_Debug::HTTP_Debug(std::string directory, bool enabled, std::int64_t time_stamp)
    : time_stamp_(time_stamp), directory_(std::move(directory)), enabled_(enabled) {}

void HTTP_Debug::WriteDebugText(std::string_view text) {
  if (enabled_) text_.append(text).append("\r\n");
}

void HTTP_Debug::WriteDebugParam_String(std::string_view name, std::string_view text) {
  if (enabled_) text_.append(name).append(":").append(text).append("\r\n");
}

void HTTP_Debug::WriteDebugParam_Value(std::string_view name, std::int64_t number) {
  if (enabled_) WriteDebugParam_String(name, std::to_string(number));
}

void HTTP_Debug::OutputDebug(std::string_view label, AfterDump after, std::string_view extension,
                             DumpCreation creation) {
  if (text_.empty() || directory_.empty()) return;
  // A fresh stamp sets unlabelled files apart. A label used twice on one thread gives the same
  // name, and `creation` then decides whether the earlier file is replaced.
  const std::string title = label.empty() ? Printf("Debug-%d", UniqueTimeStamp()) : std::string(label);
  const std::string name = Printf("%d-%s[%u].%s", time_stamp_, title, CurrentThreadId(), extension);
  WriteDumpFile(JoinPath(directory_, GetValidFilesystemString(name)), text_, creation);
  if (after == AfterDump::Clear) ClearDebug();
}

void HTTP_Debug::Dump(std::string_view label, std::string_view text, std::string_view extension) {
  WriteDebugText(text);
  OutputDebug(label, AfterDump::Clear, extension);
}

}  // namespace ombrelin
