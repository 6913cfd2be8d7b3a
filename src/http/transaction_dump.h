// Collects trace text while a request runs and writes it to files, for an administrator who is diagnosing a client.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ombrelin {

/// Monotonic milliseconds, raised where needed so that no two calls give the same. Any thread may call.
std::int64_t UniqueTimeStamp();

enum class DumpCreation { OnlyWhenAbsent = 1, Overwrite = 2 };

/// Writes a dump file and the directories on the way to it. A failure is ignored: dumps never fail a request.
void WriteDumpFile(std::string_view path, std::string_view content, DumpCreation creation = DumpCreation::Overwrite);

enum class AfterDump { Clear, Keep };

/// While it is not enabled it ignores every call. Belongs to one thread at a time.
class HTTP_Debug {
 public:
  HTTP_Debug() = default;
  HTTP_Debug(std::string directory, bool enabled, std::int64_t time_stamp = UniqueTimeStamp());

  bool IsEnabled() const { return enabled_; }

  /// Each adds one line. Take credentials out of a text first.
  void WriteDebugText(std::string_view text);
  void WriteDebugParam_String(std::string_view name, std::string_view text);
  void WriteDebugParam_Value(std::string_view name, std::int64_t number);

  void ClearDebug() { text_.clear(); }

  /// Writes what has been collected, if anything, to "<time stamp>-<label>[<thread>].<extension>". Without a label the
  /// file gets a name of its own.
  void OutputDebug(std::string_view label, AfterDump after = AfterDump::Clear, std::string_view extension = "TXT",
                   DumpCreation creation = DumpCreation::Overwrite);

  /// Adds `text`, writes the file and starts afresh.
  void Dump(std::string_view label, std::string_view text, std::string_view extension = "TXT");

 private:
  std::int64_t time_stamp_ = 0;
  std::string directory_;
  bool enabled_ = false;
  std::string text_;
};

}  // namespace ombrelin
