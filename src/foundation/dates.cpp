/*
 * Converts points in time between FileTime ticks, calendar fields, packed DOS times, Unix seconds
 * and the texts used by calendars, HTTP, mail and ISO 8601. Readers take a text apart from the
 * front with a DateScanner, fill a SystemTime and turn that into ticks; writers go the other way
 * through ToSystemTime. Zones are handled as minutes east of UTC, which are subtracted to get from
 * a written time to UTC. Additions of seconds run through one function that stops at the limits,
 * so shifting by a zone or from the Unix epoch cannot wrap around.
 */
#include "foundation/dates.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

#include "foundation/printf.h"
#include "foundation/strings.h"

namespace ombrelin {
namespace {

// Written by SystemTimeToVCALTime in place of a year outside 1 to `kLastYear`.
constexpr int kFirstYear = 1601;
constexpr int kLastYear = 9999;
constexpr int kFirstDosYear = 1980;
// The packed form has seven bits for the year: 1980 + 127 = 2107.
constexpr int kLastDosYear = 2107;

constexpr std::array<std::string_view, 12> kMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Indexed directly by `DayOfWeek`, so Sunday has to stay first.
constexpr std::array<std::string_view, 7> kDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

struct MailZone {
  std::string_view Name;
  int Hours = 0;
};
constexpr MailZone kMailZones[] = {{"EST", -5}, {"EDT", -4}, {"CST", -6}, {"CDT", -5},
                                   {"MST", -7}, {"MDT", -6}, {"PST", -8}, {"PDT", -7}};

struct DurationUnit {
  char Letter = 0;
  // In seconds.
  int Length = 0;
  bool AfterT = false;
};
// The order matters: GetISO8601Seconds goes through the table once, so the units of a text must
// come in this order. M counts only after the T, so PT1M is 60 seconds, while P1M, a month, is
// refused.
constexpr DurationUnit kDurationUnits[] = {
    {'W', 7 * kSecondsPerDay, false}, {'D', kSecondsPerDay, false}, {'H', 3600, true}, {'M', 60, true}, {'S', 1, true}};

/// Takes the pieces of a date off the front of a text.
class DateScanner {
 public:
  // Both ends are trimmed, so an empty `Rest` later means that the whole text was used. The
  // scanner holds a view, and the text must outlive it.
  explicit DateScanner(std::string_view text) : rest_(Trim(text)) {}

  std::string_view Rest() const { return rest_; }

  /// Takes one character, if it is in `set`.
  bool Take(std::string_view set) {
    if (rest_.empty() || set.find(rest_.front()) == npos) return false;
    rest_.remove_prefix(1);
    return true;
  }

  void Skip(std::string_view set) { rest_ = TrimLeft(rest_, set); }

  std::string_view TakeLetters() { return TakeWhile(IsLetter, npos); }
  std::string_view TakeDigits(size_t most = npos) { return TakeWhile(IsDigit, most); }

  // The limit on digits lets one reader serve both forms: widths 4, 2 and 2 split 20240305 into
  // 2024, 3 and 5, just as they read 2024-03-05. No digits gives nothing, which keeps a missing
  // number apart from a zero.
  std::optional<int> TakeNumber(size_t most_digits) {
    const std::string_view digits = TakeDigits(most_digits);
    if (digits.empty()) return std::nullopt;
    return ToInt(digits);
  }

 private:
  std::string_view TakeWhile(bool (*test)(char), size_t most) {
    size_t length = 0;
    while (length < rest_.size() && length < most && test(rest_[length])) ++length;
    const std::string_view taken = rest_.substr(0, length);
    rest_.remove_prefix(length);
    return taken;
  }

  std::string_view rest_;
};

/// "hh:mm:ss" or "hhmmss"; the seconds may be left out.
bool ScanTimeOfDay(DateScanner& scanner, SystemTime& time) {
  // `time` is written only once hour and minute are both there, so a failure leaves it as it was.
  // Ranges are not checked here.
  const auto hour = scanner.TakeNumber(2);
  scanner.Take(":");
  const auto minute = scanner.TakeNumber(2);
  if (!hour || !minute) return false;
  scanner.Take(":");
  time.Hour = *hour;
  time.Minute = *minute;
  time.Second = scanner.TakeNumber(2).value_or(0);
  return true;
}

/// Like ToFileTime, but it knows the leap second, and 24:00:00 as the end of a day.
std::optional<FileTime> ToInstant(SystemTime time) {
  // `time` is a copy, so the caller's fields keep the hour 24 or second 60. The day is added to
  // the finished instant, not to `Day`, so that 2024-12-31T24:00:00 becomes 2025-01-01T00:00:00
  // and not the 32nd of December. 23:59:60 counts as 23:59:59.
  int64_t extra_seconds = 0;
  if (time.Hour == 24 && time.Minute == 0 && time.Second == 0) {
    time.Hour = 0;
    extra_seconds = kSecondsPerDay;
  } else if (time.Second == 60) {
    time.Second = 59;
  }
  const auto instant = ToFileTime(time);
  if (!instant) return std::nullopt;
  return FILETIME_AddSeconds(*instant, extra_seconds);
}

/// A date with or without a time, compact or with separators. The scanner stops at the zone.
std::optional<FileTime> ScanCalendarTime(DateScanner& scanner) {
  const auto year = scanner.TakeNumber(4);
  scanner.Take("-");
  const auto month = scanner.TakeNumber(2);
  scanner.Take("-");
  const auto day = scanner.TakeNumber(2);
  if (!year || !month || !day) return std::nullopt;

  SystemTime time{.Year = *year, .Month = *month, .Day = *day};
  // Once a T or a blank has been taken, a time must follow; a date that ends in T is refused.
  // Fractions of a second are read but dropped.
  if (scanner.Take("Tt ")) {
    if (!ScanTimeOfDay(scanner, time)) return std::nullopt;
    if (scanner.Take(".")) scanner.TakeDigits();
  }
  return ToInstant(time);
}

// Reads the form that UnixDateToGMTVBDate writes, such as 10:20:30 05 Mar, 2024. A missing day or
// year, or an unknown month, becomes 0 and is left to ToInstant.
std::optional<FileTime> ReadVBDate(std::string_view text) {
  DateScanner scanner(text);
  SystemTime time;
  if (!ScanTimeOfDay(scanner, time)) return std::nullopt;
  scanner.Skip(kBlanks);
  time.Day = scanner.TakeNumber(2).value_or(0);
  scanner.Skip(kBlanks);
  time.Month = getMonthValue(scanner.TakeLetters());
  scanner.Skip(", ");
  time.Year = scanner.TakeNumber(4).value_or(0);
  return ToInstant(time);
}

/// Old mail programs write two or three digits.
int FullMailYear(std::string_view digits) {
  const int year = ToInt(digits);
  if (digits.size() == 4) return year;
  // 49 gives 2049 and 50 gives 1950. Three digits count from 1900 in the same way: 124 gives 2024.
  return year + (year < 50 ? 2000 : 1900);
}

int InRangeOr(int value, int low, int high, int fallback) { return value >= low && value <= high ? value : fallback; }

// Replaces each bad field on its own and keeps the others. The year is left to the caller, and the
// day is not checked against its month.
SystemTime WithFieldsInRange(SystemTime time) {
  time.Month = InRangeOr(time.Month, 1, 12, 1);
  time.Day = InRangeOr(time.Day, 1, 31, 1);
  time.Hour = InRangeOr(time.Hour, 0, 24, 0);
  time.Minute = InRangeOr(time.Minute, 0, 59, 0);
  time.Second = InRangeOr(time.Second, 0, 59, 0);
  return time;
}

std::string IsoText(const SystemTime& time) {
  return Printf("%4d-%02d-%02dT%02d:%02d:%02d", time.Year, time.Month, time.Day, time.Hour, time.Minute, time.Second);
}

}  // namespace

// Positive when `to` is the later one. Parts of a second are cut off towards zero.
int64_t FileTime_DiffInSecs(FileTime from, FileTime to) { return (to.Ticks - from.Ticks) / kTicksPerSecond; }

FileTime FILETIME_AddSeconds(FileTime value, int64_t seconds) {
  constexpr int64_t kLastTick = std::numeric_limits<int64_t>::max();
  int64_t ticks = 0;
  // On overflow the sign of `seconds` tells which end was passed, and the result stays at that
  // end. A result before tick 0 also becomes 0, so no negative time leaves this function.
  if (__builtin_mul_overflow(seconds, kTicksPerSecond, &ticks) || __builtin_add_overflow(ticks, value.Ticks, &ticks)) {
    return {seconds < 0 ? 0 : kLastTick};
  }
  return {std::max<int64_t>(ticks, 0)};
}

// Widened before the multiplication, which could overflow an int.
FileTime FileTime_ApplyBias(FileTime value, int minutes) { return FILETIME_AddSeconds(value, int64_t{minutes} * 60); }

FileTime ConvertFiletimeToStartOfDate(FileTime value) {
  // Tick 0 is a midnight, so the remainder is the time that has passed since the day began.
  return {value.Ticks - value.Ticks % (kSecondsPerDay * kTicksPerSecond)};
}

FileTime UnixTimeToFileTime(int64_t seconds) { return FILETIME_AddSeconds(kUnixEpoch, seconds); }

int64_t UnixTimeFromFileTime(FileTime value) { return FileTime_DiffInSecs(kUnixEpoch, value); }

DosTime ConvertToFileTime64(FileTime value) {
  const SystemTime time = ToSystemTime(value);
  // Must come before the packing: a year outside the range does not fit its seven bits and would
  // come out as another year.
  if (time.Year < kFirstDosYear || time.Year > kLastDosYear) return 0;
  const auto date = static_cast<DosTime>((time.Year - kFirstDosYear) << 9 | time.Month << 5 | time.Day);
  // Seconds are stored halved, so odd ones lose one. 2024-03-05 10:20:31 packs the date as 44, 3,
  // 5 and the time as 10, 20, 15, which reads back as 10:20:30.
  return date << 16 | static_cast<DosTime>(time.Hour << 11 | time.Minute << 5 | time.Second / 2);
}

FileTime ConvertFileTime64ToFileTime(DosTime packed) {
  const auto bits = [packed](int lowest, int count) {
    return static_cast<int>(packed >> lowest & ((1u << count) - 1));
  };
  const SystemTime time{.Year = kFirstDosYear + bits(25, 7),
                        .Month = bits(21, 4),
                        .Day = bits(16, 5),
                        .Hour = bits(11, 5),
                        .Minute = bits(5, 6),
                        .Second = 2 * bits(0, 5)};
  return ToFileTime(time).value_or(FileTime{});
}

DosTime UnixTimeToFileTime64(int64_t seconds) { return ConvertToFileTime64(UnixTimeToFileTime(seconds)); }

int64_t GetUnixTimeFromFileTime64(DosTime packed) {
  const FileTime time = ConvertFileTime64ToFileTime(packed);
  // An empty time answers 0, not the large negative count that separates it from 1970.
  return IsEmptyModificationDate(time) ? 0 : UnixTimeFromFileTime(time);
}

int64_t TQ_TimeStamp() { return UnixTimeFromFileTime(Now()); }

std::string SystemTimeToVCALTime(const SystemTime& time) {
  // With each field forced into its range, the text has fifteen characters whatever came in, and
  // the T stands where GetDatePart cuts.
  const SystemTime fields = WithFieldsInRange(time);
  return Printf("%4d%02d%02dT%02d%02d%02d", InRangeOr(fields.Year, 1, kLastYear, kFirstYear), fields.Month, fields.Day,
                fields.Hour, fields.Minute, fields.Second);
}

std::string FileTimeToGMTVCALTime(FileTime value) { return SystemTimeToVCALTime(ToSystemTime(value)); }

std::string FileTimeToGMTVCALDate(FileTime value) { return std::string(GetDatePart(FileTimeToGMTVCALTime(value))); }

std::string FileTimeToISOTime(FileTime value) {
  const SystemTime time = ToSystemTime(value);
  // The form has four places for the year, so a later year gives an empty text, as a negative time
  // does.
  return value.Ticks < 0 || time.Year > kLastYear ? std::string() : IsoText(time);
}

std::string FileTimeToGMTISOTime_Ex(FileTime value) {
  const std::string text = FileTimeToISOTime(value);
  // An empty text stays empty, so that callers do not get a lone fraction.
  return text.empty() ? text : Printf("%s.%03d", text, ToSystemTime(value).Milliseconds);
}

std::string UnixDateToGMTVBDate(int64_t seconds) {
  const SystemTime time = ToSystemTime(UnixTimeToFileTime(seconds));
  return Printf("%02d:%02d:%02d %02d %s, %4d", time.Hour, time.Minute, time.Second, time.Day,
                kMonthNames[time.Month - 1], time.Year);
}

std::string FormatZoneOffset(int minutes) {
  const int64_t distance = std::abs(int64_t{minutes});
  // The sign is written apart from the hours, since -30 / 60 is 0 and would lose it: -30 gives
  // -0030. The widening lets even the smallest int be negated.
  return Printf("%s%02d%02d", minutes < 0 ? "-" : "+", distance / 60, distance % 60);
}

HTTPDateText::HTTPDateText(FileTime value) {
  // Into the fixed places of the form, by hand: a listing writes one for each of its files.
  const SystemTime time = ToSystemTime(value);
  // The digits above the last four, which `put_digits` would drop: 12345 is written as 1 and then
  // 2345. For years up to 9999 this is empty and the whole text has 29 characters.
  const std::string year_above = time.Year > 9999 ? std::to_string(time.Year / 10000) : std::string();
  char* out = text_.data();
  const auto put = [&out](std::string_view part) { out = std::copy(part.begin(), part.end(), out); };
  const auto put_digits = [&out](int number, int width) {
    // `out` moves past the field first, then the digits are filled in from the right, with zeros
    // in front.
    out += width;
    for (char* digit = out; width > 0; --width, number /= 10) *--digit = static_cast<char>('0' + number % 10);
  };
  put(kDayNames[time.DayOfWeek]);
  put(", ");
  put_digits(time.Day, 2);
  put(" ");
  put(kMonthNames[time.Month - 1]);
  put(" ");
  put(year_above);
  put_digits(time.Year, 4);
  put(" ");
  put_digits(time.Hour, 2);
  put(":");
  put_digits(time.Minute, 2);
  put(":");
  put_digits(time.Second, 2);
  put(" GMT");
  length_ = static_cast<size_t>(out - text_.data());
}

std::string FileTimeToHTTPDate(FileTime value) { return std::string(HTTPDateText(value).Text()); }

std::optional<FileTime> HTTPDateToFileTime(std::string_view text) {
  DateScanner scanner(text);
  scanner.TakeLetters();  // the weekday
  scanner.Skip(", ");
  const auto day = scanner.TakeNumber(2);
  scanner.Skip(" ");
  const int month = getMonthValue(scanner.TakeLetters());
  scanner.Skip(" ");
  // Taken as digits, not as a number, so that the length can be checked below: a year of two
  // digits is refused, not guessed.
  const std::string_view year = scanner.TakeDigits(4);
  scanner.Skip(" ");
  SystemTime time{.Year = ToInt(year), .Month = month, .Day = day.value_or(0)};
  if (!day || month == 0 || year.size() != 4 || !ScanTimeOfDay(scanner, time)) return std::nullopt;
  scanner.Skip(" ");
  // Must be the end of the text, in capitals. The weekday, by contrast, is passed over without
  // being compared with the date.
  if (scanner.Rest() != "GMT") return std::nullopt;
  return ToFileTime(time);
}

std::string getTime() {
  const FileTime now = Now();
  // Made from the same `now`, so that the difference below is the zone offset alone, with summer
  // time if it applies: 7200 seconds give 120 minutes and +0200.
  const FileTime local = ToLocalTime(now);
  const SystemTime time = ToSystemTime(local);
  return Printf("%s, %d %s %4d %02d:%02d:%02d %s", kDayNames[time.DayOfWeek], time.Day, kMonthNames[time.Month - 1],
                time.Year, time.Hour, time.Minute, time.Second,
                FormatZoneOffset(static_cast<int>(FileTime_DiffInSecs(now, local) / 60)));
}

std::string GetTime() {
  const SystemTime time = ToSystemTime(ToLocalTime(Now()));
  return Printf("%02d/%02d/%02d %02d:%02d:%02d", time.Month, time.Day, time.Year % 100, time.Hour, time.Minute,
                time.Second);
}

int TZOffsetToLocal(std::string_view zone) {
  DateScanner scanner(zone);
  const std::string_view name = scanner.TakeLetters();
  for (const MailZone& known : kMailZones) {
    if (EqualsNoCase(name, known.Name)) return known.Hours * 60;
  }

  // Letters that are not in the table have been passed over by now, so GMT+0100 gives 60 like
  // +0100.
  const int sign = scanner.Take("-") ? -1 : 1;
  scanner.Take("+");
  const std::string_view digits = scanner.TakeDigits();
  // An odd count means one digit for the hour: -800 is 8 hours and 00 minutes, so -480, while
  // +0530 is 5 and 30, so 330. The `min` keeps the `substr` below inside the text.
  const size_t hour_digits = digits.size() % 2 == 1 ? 1 : std::min<size_t>(digits.size(), 2);
  const int minutes = scanner.Take(":") ? scanner.TakeNumber(2).value_or(0) : ToInt(digits.substr(hour_digits, 2));
  return sign * (ToInt(digits.substr(0, hour_digits)) * 60 + minutes);
}

std::optional<FileTime> ConvertVCALTimetoFILETIME(std::string_view text, std::string_view zone) {
  DateScanner scanner(text);
  const auto time = ScanCalendarTime(scanner);
  if (!time) return std::nullopt;
  scanner.Skip(kBlanks);
  // Kept before the test below, which takes the sign away. A zone in the text wins over `zone`:
  // 20240305T102030+0100 gives 09:20:30 UTC.
  const std::string_view rest = scanner.Rest();
  return FileTime_ApplyBias(*time, -TZOffsetToLocal(scanner.Take("ZzG+-") ? rest : zone));
}

std::optional<FileTime> ConvertGMTISOTimetoFILETIME(std::string_view text) {
  DateScanner scanner(text);
  // Whatever follows the time is ignored, a zone included; the fields count as UTC.
  return ScanCalendarTime(scanner);
}

std::optional<std::string> FormatDate(std::string_view text) {
  constexpr std::string_view kSeparators = " \t\r\n,-";
  DateScanner scanner(text);
  scanner.TakeLetters();  // the weekday
  scanner.Skip(kSeparators);
  const auto day = scanner.TakeNumber(2);
  scanner.Skip(kSeparators);
  const std::string_view month = scanner.TakeLetters();
  scanner.Skip(kSeparators);
  const std::string_view year = scanner.TakeDigits(4);
  scanner.Skip(kWhiteSpace);
  if (!day || month.empty() || year.empty()) return std::nullopt;

  // Full month names work too, as only their first three letters are compared.
  SystemTime time{.Year = FullMailYear(year), .Month = getMonthValue(month.substr(0, 3)), .Day = *day};
  if (!ScanTimeOfDay(scanner, time)) return std::nullopt;

  const auto written = ToInstant(time);
  // Without a zone the time is written as it stands. A date that ToInstant refuses is also
  // written, with its bad fields replaced and its zone ignored.
  if (!written || scanner.Rest().empty()) return IsoText(WithFieldsInRange(time));
  return IsoText(ToSystemTime(ToLocalTime(FileTime_ApplyBias(*written, -TZOffsetToLocal(scanner.Rest())))));
}

std::optional<std::string> VBDateToISO8601Date(std::string_view text) {
  const auto time = ReadVBDate(text);
  if (!time) return std::nullopt;
  return FileTimeToISOTime(*time);
}

std::optional<int64_t> VBDateToUnixDate(std::string_view text) {
  const auto time = ReadVBDate(text);
  if (!time) return std::nullopt;
  return UnixTimeFromFileTime(*time);
}

std::optional<int64_t> GetISO8601Seconds(std::string_view duration) {
  const std::string upper = ToUpper(duration);
  DateScanner scanner(upper);
  const int sign = scanner.Take("-") ? -1 : 1;
  scanner.Take("+");
  if (!scanner.Take("P")) return std::nullopt;

  // Stays empty until a unit is read, so P and PT alone give nothing, while PT0S gives 0.
  std::optional<int64_t> seconds;
  bool after_t = false;
  for (const DurationUnit& unit : kDurationUnits) {
    after_t = after_t || scanner.Take("T");
    // Reads ahead on a copy, so a number whose letter belongs to a later unit is still there for
    // that unit. For -PT1H30M, W and D pass it by, H gives -3600 and M brings it to -5400.
    DateScanner ahead = scanner;
    // Nine digits fit an int, and even as weeks they fit the 64-bit product.
    const auto count = ahead.TakeNumber(9);
    if (!count || unit.AfterT != after_t || !ahead.Take({&unit.Letter, 1})) continue;
    seconds = seconds.value_or(0) + int64_t{sign} * *count * unit.Length;
    scanner = ahead;
  }
  // Anything left over, such as a unit out of order, refuses the whole duration.
  return scanner.Rest().empty() ? seconds : std::nullopt;
}

int getMonthValue(std::string_view name) {
  for (size_t index = 0; index < kMonthNames.size(); ++index) {
    // Only the three-letter form matches, in any case, so callers shorten longer names first.
    if (EqualsNoCase(name, kMonthNames[index])) return static_cast<int>(index) + 1;
  }
  return 0;
}

std::string_view GetDatePart(std::string_view text) { return text.substr(0, text.find_first_of("T ")); }

// On 19 January 2038 a signed 32-bit Unix time runs out. The T is part of the match, so the bare
// date does not count.
bool IsNoDateText(std::string_view text) { return Contains(text, "20380119T") || Contains(text, "2038-01-19T"); }

}  // namespace ombrelin
