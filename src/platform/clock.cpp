/*
 * Tells the time, measures and waits through one replaceable Clock, and converts times between
 * ticks, calendar fields and local time. The free functions Now, TickCount and Sleep load the
 * current clock at each call, so a replacement takes effect from the next call on. The conversions
 * do not ask that clock; local time comes from the time zone of the process.
 */
#include "platform/clock.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <thread>

namespace ombrelin {
namespace {

namespace chrono = std::chrono;

using Ticks = chrono::duration<int64_t, std::ratio<1, kTicksPerSecond>>;

constexpr chrono::sys_days kFirstDay = chrono::year(1601) / 1 / 1;
constexpr int kLastYear = 30827;  // the last whole year that the ticks can count

constinit Clock real_clock;
// Set up at compile time, so the clock can be used even while other static objects are being
// constructed.
constinit std::atomic<Clock*> current_clock = &real_clock;

int64_t UnixSeconds(FileTime time) {
  // Negative before 1970: tick 0 gives -11644473600, and so does anything earlier.
  return std::max<int64_t>(time.Ticks, 0) / kTicksPerSecond - kUnixEpoch.Ticks / kTicksPerSecond;
}

int64_t LocalOffsetTicks(int64_t unix_seconds) {
  const std::time_t instant = unix_seconds;
  std::tm fields{};
  // An offset of one hour east of UTC gives 36,000,000,000 ticks. An instant that cannot be broken
  // down counts as UTC.
  return localtime_r(&instant, &fields) ? fields.tm_gmtoff * kTicksPerSecond : 0;
}

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

}  // namespace

FileTime Clock::Now() {
  return {kUnixEpoch.Ticks + chrono::duration_cast<Ticks>(chrono::system_clock::now().time_since_epoch()).count()};
}

int64_t Clock::TickCount() {
  return chrono::duration_cast<Milliseconds>(chrono::steady_clock::now().time_since_epoch()).count();
}

void Clock::Sleep(Microseconds duration) { std::this_thread::sleep_for(duration); }

void SetClock(Clock* clock) { current_clock = clock ? clock : &real_clock; }

FileTime Now() { return current_clock.load()->Now(); }

int64_t TickCount() { return current_clock.load()->TickCount(); }

void Sleep(Microseconds duration) { current_clock.load()->Sleep(duration); }

SystemTime ToSystemTime(FileTime time) {
  const Ticks ticks(std::max<int64_t>(time.Ticks, 0));
  const auto days = chrono::floor<chrono::days>(ticks);
  const chrono::year_month_day date(kFirstDay + days);
  // Cut off, not rounded: 19,999 ticks give 1 ms. Rounding up could reach 24:00 on the same day.
  const chrono::hh_mm_ss clock(chrono::floor<Milliseconds>(ticks - days));
  return {
      .Year = static_cast<int>(date.year()),
      .Month = static_cast<int>(static_cast<unsigned>(date.month())),
      .DayOfWeek = static_cast<int>(chrono::weekday(kFirstDay + days).c_encoding()),
      .Day = static_cast<int>(static_cast<unsigned>(date.day())),
      .Hour = static_cast<int>(clock.hours().count()),
      .Minute = static_cast<int>(clock.minutes().count()),
      .Second = static_cast<int>(clock.seconds().count()),
      .Milliseconds = static_cast<int>(clock.subseconds().count()),
  };
}

std::optional<FileTime> ToFileTime(const SystemTime& fields) {
  if (!InRange(fields.Year, 1601, kLastYear) || !InRange(fields.Month, 1, 12) || !InRange(fields.Day, 1, 31) ||
      !InRange(fields.Hour, 0, 23) || !InRange(fields.Minute, 0, 59) || !InRange(fields.Second, 0, 59) ||
      !InRange(fields.Milliseconds, 0, 999)) {
    return std::nullopt;
  }
  const chrono::year_month_day date = chrono::year(fields.Year) / fields.Month / fields.Day;
  // The ranges above let day 31 through in every month; this refuses dates such as 30 February.
  if (!date.ok()) return std::nullopt;
  const Ticks ticks = chrono::sys_days(date) - kFirstDay + chrono::hours(fields.Hour) + chrono::minutes(fields.Minute) +
                      Seconds(fields.Second) + Milliseconds(fields.Milliseconds);
  return FileTime{ticks.count()};
}

FileTime ToLocalTime(FileTime utc) { return {utc.Ticks + LocalOffsetTicks(UnixSeconds(utc))}; }

FileTime FromLocalTime(FileTime local) {
  // The first guess is off by the zone's offset, which matters only in the hours around a change of the clocks.
  const int64_t seconds = UnixSeconds(local);
  const int64_t guess = seconds - LocalOffsetTicks(seconds) / kTicksPerSecond;
  // In New York, on the night the clocks go forward, 03:30 taken as UTC still has an offset of -5
  // hours, so the guess is 08:30 UTC. The offset there is -4 hours, which gives the right 07:30
  // UTC.
  return {local.Ticks - LocalOffsetTicks(guess)};
}

}  // namespace ombrelin
