/*
 * Appends text to one file and replaces it with another once the name function returns a new name.
 * Start supplies the folder, the first Write or an explicit Open creates the file, and Stop
 * removes the folder, which is what makes later writes do nothing. The public methods lock mutex_
 * and call one another while holding it, so the mutex has to let its owner enter again; Close and
 * IsFull rely on their caller's lock.
 */
#include "http/logs/log_file.h"

#include <utility>

#include "foundation/dates.h"
#include "foundation/locks.h"
#include "foundation/printf.h"
#include "foundation/settings.h"
#include "platform/ascii.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/process_names.h"

namespace ombrelin {
namespace {

constexpr Milliseconds kLineTimeOut{5000};
constexpr Milliseconds kReopenDelay = Seconds(60);

/// In kilobytes; 0 for none.
KeptSetting<std::int64_t> LogFileLogSizeLimit([]() -> std::int64_t {
  return GetRegistryWord(kHttpServiceKey, "Limit Log File Size").value_or(0);
});

}  // namespace

void LogFile::Start() {
  const MutexLock lock(mutex_);
  // Closing first lets a repeated Start move to a changed folder, and clearing failed_at_ below
  // allows an attempt there at once.
  Close();
  const std::string data_directory = GetRegistryString(kServerKey, "Data Directory").value_or("");
  directory_ = GetRegistryString(kHttpServiceKey, kind_.DirectorySetting)
                   .value_or(JoinPath(data_directory, "Logging", "HTTPMAIL"));
  failed_at_.reset();
}

void LogFile::Open() {
  const MutexLock lock(mutex_);
  if (file_ || !directory_) return;
  // A folder that cannot be written to is not tried, and reported, again for every line.
  if (failed_at_ && TickCount() - *failed_at_ < kReopenDelay.count()) return;

  CreateDirectories(*directory_);
  name_ = kind_.FileName();
  name_checked_at_ = Now().Ticks / kTicksPerSecond;
  const std::string path = JoinPath(*directory_, name_);
  auto file = File::Open(path, OpenMode::Append);
  if (!file) {
    failed_at_ = TickCount();
    if (kind_.ReportOpenFailure) kind_.ReportOpenFailure(path);
    return;
  }
  file_ = *std::move(file);
  (void)file_->Write(kind_.Opening());
}

void LogFile::Stop() {
  const MutexLock lock(mutex_);
  Close();
  directory_.reset();
}

void LogFile::Write(std::string_view text, LogSizeLimit limit) {
  // A thread that cannot get the lock within five seconds gives up its line instead of waiting
  // longer.
  const MutexLock lock(mutex_, kLineTimeOut);
  if (!lock.IsLocked()) return;
  if (!file_) Open();
  if (file_ && (limit == LogSizeLimit::Ignored || !IsFull())) (void)file_->Write(text);
  RollOver();
}

// A name follows the local hour at the quickest, so that one look a second sees every change; every line asked for
// one, which cost more than writing the line.
void LogFile::RollOver() {
  const MutexLock lock(mutex_, kLineTimeOut);
  if (!lock.IsLocked() || !file_) return;
  const std::int64_t second = Now().Ticks / kTicksPerSecond;
  if (second == name_checked_at_) return;
  name_checked_at_ = second;
  if (EqualsNoCase(name_, kind_.FileName())) return;
  // If the new file cannot be opened, file_ stays empty and a later Write tries again once the
  // reopen delay has passed.
  Close();
  Open();
}

void LogFile::Close() {
  if (file_ && kind_.Closing) (void)file_->Write(kind_.Closing());
  file_.reset();
}

// The file must be open. The size is compared before a write, so the last text may carry the file
// past the limit: with a limit of 1, a file of 1024 bytes still takes a text and one of 1025 does
// not.
bool LogFile::IsFull() const {
  const std::int64_t kilobytes = LogFileLogSizeLimit();
  return kilobytes > 0 && file_->Info().value_or({}).Size > kilobytes * 1024;
}

std::string LogProcessTag() {
  static const std::string tag =
      IsHttpServiceProcess() ? "" : Printf("%s(%d)-", GetExecutingProcessName(), CurrentProcessId());
  return tag;
}

std::string LogDateText() {
  // The year is cut to two digits and each part padded, so the 5th of March in a year ending in 24
  // gives "240305".
  const SystemTime today = ToSystemTime(ToLocalTime(Now()));
  return Printf("%02d%02d%02d", today.Year % 100, today.Month, today.Day);
}

std::string LogStartedBanner() {
  return Printf("[%s]****************** LOG FILE STARTED *******************\n", GetTime());
}

std::string LogClosedBanner() {
  return Printf("[%s]****************** LOG FILE CLOSED ********************\n", GetTime());
}

}  // namespace ombrelin
