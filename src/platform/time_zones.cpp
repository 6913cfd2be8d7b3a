/*
 * Turns a Windows zone name into a record of offsets and change dates. The name is looked up in a
 * map built once from ICU, which gives a tzdata id, and the last line of that zone's file is then
 * parsed from the front. Each helper of the parser removes what it has read from the same view, so
 * the calls in `ParseRule` must keep the order of the text. Finished records stay for the life of
 * the process: a tzdata file that changes later is not read again.
 */
#include "platform/time_zones.h"

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <unicode/strenum.h>
#include <unicode/timezone.h>

#include "platform/ascii.h"

// ICU only tells which tzdata zone a Windows name stands for: its own copy of the rules is years old. The rule is the
// last line of the zone's tzdata file, a POSIX TZ text such as "CET-1CEST,M3.5.0,M10.5.0/3".

namespace ombrelin {
namespace {

constexpr std::string_view kZoneDirectory = "/usr/share/zoneinfo/";
constexpr int kHour = 3600;
constexpr int kDay = 24 * kHour;

using ZoneIds = std::map<std::string, std::string, LessNoCase>;

std::string Narrow(const icu::UnicodeString& text) {
  std::string bytes;
  return text.toUTF8String(bytes);
}

/// ICU's own lookup is case-sensitive, so every Windows name is collected once.
ZoneIds ListZoneIds() {
  ZoneIds ids;
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<icu::StringEnumeration> zones(icu::TimeZone::createEnumeration(status));
  if (U_FAILURE(status)) return ids;
  while (const icu::UnicodeString* zone = zones->snext(status)) {
    // ICU calls do nothing when handed a status that has already failed, so each zone starts with
    // a fresh one.
    UErrorCode lookup = U_ZERO_ERROR;
    icu::UnicodeString windows_name;
    icu::UnicodeString id;
    icu::TimeZone::getWindowsID(*zone, windows_name, lookup);
    // Many zones share one Windows name; the first that leads to an id settles it for the others.
    if (windows_name.isEmpty() || ids.contains(Narrow(windows_name))) continue;
    icu::TimeZone::getIDForWindowsID(windows_name, nullptr, id, lookup);
    if (!id.isEmpty()) ids.emplace(Narrow(windows_name), Narrow(id));
  }
  return ids;
}

std::string ReadRuleLine(const std::string& id) {
  std::ifstream file(std::string(kZoneDirectory) + id, std::ios::binary);
  std::string data(std::istreambuf_iterator<char>(file), {});
  if (!data.starts_with("TZif") || !data.ends_with('\n')) return {};
  data.pop_back();
  return data.substr(data.rfind('\n') + 1);
}

/// Takes "CET" or "<+0530>".
void SkipAbbreviation(std::string_view& rule) {
  if (rule.starts_with('<')) rule.remove_prefix(rule.find('>') + 1);
  while (!rule.empty() && IsLetter(rule.front())) rule.remove_prefix(1);
}

bool Take(std::string_view& rule, std::string_view prefix) {
  if (!rule.starts_with(prefix)) return false;
  rule.remove_prefix(prefix.size());
  return true;
}

int TakeNumber(std::string_view& rule) {
  int number = 0;
  for (; !rule.empty() && IsDigit(rule.front()); rule.remove_prefix(1)) number = number * 10 + (rule.front() - '0');
  return number;
}

/// Takes "[-]h[:mm[:ss]]" and gives its seconds.
int TakeClockTime(std::string_view& rule) {
  const int sign = Take(rule, "-") ? -1 : 1;
  Take(rule, "+");
  int seconds = TakeNumber(rule) * kHour;
  if (Take(rule, ":")) seconds += TakeNumber(rule) * 60;
  if (Take(rule, ":")) seconds += TakeNumber(rule);
  return sign * seconds;
}

/// Takes ",Mm.w.d[/time]".
std::optional<SystemTime> TakeChange(std::string_view& rule) {
  if (!Take(rule, ",M")) return std::nullopt;
  SystemTime change;
  change.Month = TakeNumber(rule);
  Take(rule, ".");
  change.Day = TakeNumber(rule);
  Take(rule, ".");
  change.DayOfWeek = TakeNumber(rule);

  // A record has no hours outside 0 to 23: midnight becomes the second before it, other times change their weekday.
  int time = Take(rule, "/") ? TakeClockTime(rule) : 2 * kHour;
  // "/24" gives 86400, which becomes 86399, so 23:59:59 on the same weekday.
  if (time == kDay) --time;
  // "/-1" on a Sunday gives -3600, which becomes 82800: 23:00 on weekday (0 + 6) % 7 = 6,
  // Saturday.
  for (; time < 0; time += kDay) change.DayOfWeek = (change.DayOfWeek + 6) % 7;
  // "/26" on a Thursday gives 93600, which becomes 7200: 02:00 on weekday 5, Friday.
  for (; time >= kDay; time -= kDay) change.DayOfWeek = (change.DayOfWeek + 1) % 7;
  change.Hour = time / kHour;
  change.Minute = time / 60 % 60;
  change.Second = time % 60;
  return change;
}

std::optional<TimeZoneRecord> ParseRule(std::string_view rule) {
  if (rule.empty()) return std::nullopt;
  TimeZoneRecord record;
  SkipAbbreviation(rule);
  // POSIX offsets count west as positive, as Bias does, so the sign stays: "CET-1" gives -3600 /
  // 60 = -60.
  record.Bias = TakeClockTime(rule) / 60;

  SkipAbbreviation(rule);
  // Without an offset of its own, daylight time is one hour ahead. With "-10:30" and then "-11" it
  // is -660 - (-630) = -30. For a zone without daylight saving this number means nothing and is
  // dropped below.
  const int daylight_bias = rule.starts_with(',') ? -60 : TakeClockTime(rule) / 60 - record.Bias;
  const auto into_daylight = TakeChange(rule);
  const auto into_standard = TakeChange(rule);
  if (into_daylight && into_standard) {
    record.DaylightBias = daylight_bias;
    record.DaylightDate = *into_daylight;
    record.StandardDate = *into_standard;
  }
  return record;
}

}  // namespace

std::optional<TimeZoneRecord> CAL_TimeZoneOffsetsByTZName(std::string_view name) {
  static const ZoneIds ids = ListZoneIds();
  const auto id = ids.find(name);
  if (id == ids.end()) return std::nullopt;

  static std::mutex mutex;
  static std::map<std::string, TimeZoneRecord> records;
  const std::lock_guard lock(mutex);
  if (const auto known = records.find(id->second); known != records.end()) return known->second;
  const auto record = ParseRule(ReadRuleLine(id->second));
  // Only successes are kept, so a file that could not be read is tried again on the next call.
  if (record) records.emplace(id->second, *record);
  return record;
}

}  // namespace ombrelin
