// What the debug, activity and W3C logs share: a file whose name follows the clock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "platform/mutex.h"

namespace ombrelin {

/// The id of the events that report a log which cannot be written.
inline constexpr std::uint32_t kLogFailureEventId = 10000;

/// What tells one log's files from another's.
struct LogFileKind {
  /// The value of the service's key that names the folder.
  std::string_view DirectorySetting;
  /// The name that the file has right now.
  std::string (*FileName)();
  /// What each opening, and each closing, adds to the file.
  std::string (*Opening)();
  std::string (*Closing)() = nullptr;
  void (*ReportOpenFailure)(const std::string& path) = nullptr;
};

enum class LogSizeLimit { Applies, Ignored };

/// Any thread may use one. Nothing here fails: what cannot be written is dropped.
class LogFile {
 public:
  explicit LogFile(const LogFileKind& kind) : kind_(kind) {}

  /// Reads the folder from the settings and accepts lines from now on. The file opens with the first of them.
  void Start();

  /// Opens the file now, unless it is open.
  void Open();

  /// Closes the file and drops all further lines.
  void Stop();

  /// Appends the text, and afterwards moves on to a new file if the name has changed.
  void Write(std::string_view text, LogSizeLimit limit);

  /// Moves on to a new file if the name has changed.
  void RollOver();

 private:
  void Close();
  bool IsFull() const;

  const LogFileKind kind_;
  Mutex mutex_;
  std::optional<std::string> directory_;  ///< none while stopped
  std::optional<File> file_;
  std::string name_;
  std::int64_t name_checked_at_ = -1;  ///< the second of the clock at which `name_` was last compared
  std::optional<std::int64_t> failed_at_;
};

/// "name(id)-" for the host program, which keeps the files of several processes apart; empty in the HTTP service.
std::string LogProcessTag();

/// Today's local date as "yymmdd".
std::string LogDateText();

/// The first and the last line of a debug or activity file.
std::string LogStartedBanner();
std::string LogClosedBanner();

}  // namespace ombrelin
