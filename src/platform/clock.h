// The time of day, elapsed time and waiting. Tests replace all three at once.
#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>

namespace ombrelin {

using Microseconds = std::chrono::microseconds;
using Milliseconds = std::chrono::milliseconds;
using Seconds = std::chrono::seconds;

/// A point in time, in units of 100 ns since 1601-01-01. UTC unless a name says otherwise; 0 stands for none.
struct FileTime {
  int64_t Ticks = 0;

  auto operator<=>(const FileTime&) const = default;
};

inline constexpr int64_t kTicksPerSecond = 10'000'000;
inline constexpr FileTime kUnixEpoch{116'444'736'000'000'000};

/// A point in time as calendar fields.
struct SystemTime {
  int Year = 0;
  int Month = 0;      ///< 1 to 12
  int DayOfWeek = 0;  ///< 0 is Sunday
  int Day = 0;
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  int Milliseconds = 0;

  bool operator==(const SystemTime&) const = default;
};

/// A packed date (high 16 bits) and time (low 16 bits), in steps of two seconds.
using DosTime = uint32_t;

FileTime Now();

/// Milliseconds since some moment in the past. Never runs backwards, whatever happens to the time of day.
int64_t TickCount();

void Sleep(Microseconds duration);

/// The calendar fields of a time; a time before 1601 gives those of its first instant.
SystemTime ToSystemTime(FileTime time);

/// The time that the fields name (`DayOfWeek` is ignored), or nothing when one of them is out of range.
std::optional<FileTime> ToFileTime(const SystemTime& fields);

/// What the server's wall clock shows at that instant.
FileTime ToLocalTime(FileTime utc);

/// The instant at which the server's wall clock shows that time.
FileTime FromLocalTime(FileTime local);

/// Where `Now`, `TickCount` and `Sleep` get their answers. This base class is the real clock.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual FileTime Now();
  virtual int64_t TickCount();
  virtual void Sleep(Microseconds duration);
};

/// Replaces the clock of the whole process; null brings back the real one. The caller keeps `clock` alive.
void SetClock(Clock* clock);

}  // namespace ombrelin
