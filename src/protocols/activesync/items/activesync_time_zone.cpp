/*
 * Converts a time zone between the device's base64 record, the AS_TimeZone struct and the
 * calendar's TQ_VCAL_TZ, and rewrites calendar text so that its first event stands in a given
 * zone. Reading goes from base64 through RecordReader to the struct and on to two calendar
 * sections; writing goes back through AS_Convert_TQ_VCAL_TZ and RecordWriter. The sign turns on
 * the way: the record counts minutes west of UTC, the calendar minutes east. In text the VTIMEZONE
 * is set first, then DTSTART and DTEND are moved, and the rule comes last because it needs the day
 * change found with DTSTART.
 */
#include "protocols/activesync/items/activesync_time_zone.h"

#include <array>

#include "formats/vdata/recurrence_rule.h"
#include "foundation/base64.h"
#include "foundation/dates.h"
#include "foundation/errors.h"
#include "foundation/strings.h"
#include "platform/code_pages.h"

namespace ombrelin {
namespace {

// Byte offsets: a 4-byte bias, then twice a 64-byte name, a 16-byte date and a 4-byte bias. So 4 +
// 64 = 68, 68 + 16 = 84, 84 + 4 = 88, and the last field ends at 168 + 4 = 172, which is kSize.
constexpr size_t kStandardNameAt = 4;
constexpr size_t kStandardDateAt = 68;
constexpr size_t kStandardBiasAt = 84;
constexpr size_t kDaylightNameAt = 88;
constexpr size_t kDaylightDateAt = 152;
constexpr size_t kDaylightBiasAt = 168;
constexpr size_t kLongestZoneName = 259;

// The CR LF at the end is also the one before the event's first property, so a search from here
// for CR LF and a name finds that property too.
constexpr std::string_view kEventStart = "BEGIN:VEVENT\r\n";
constexpr std::string_view kEventEnd = "\r\nEND:VEVENT";

/// The record's bytes, zero past the end of what was sent.
class RecordReader {
 public:
  explicit RecordReader(std::string_view bytes) : bytes_(bytes) {}

  uint32_t Unsigned(size_t at, size_t width) const {
    uint32_t value = 0;
    // The record is little-endian, so the highest byte is taken first. The bytes C4 FF FF FF give
    // 0xFFFFFFC4, which Int32 turns into -60.
    for (size_t i = width; i-- > 0;) value = value << 8 | Byte(at + i);
    return value;
  }
  int32_t Int32(size_t at) const { return static_cast<int32_t>(Unsigned(at, 4)); }
  int Int16(size_t at) const { return static_cast<int16_t>(Unsigned(at, 2)); }

  std::u16string Name(size_t at) const {
    std::u16string name;
    for (size_t i = 0; i < AS_TimeZone::kNameLength; ++i) {
      const auto unit = static_cast<char16_t>(Unsigned(at + 2 * i, 2));
      if (unit == 0) break;
      name += unit;
    }
    return name;
  }

  SystemTime Date(size_t at) const {
    return {.Year = Int16(at),
            .Month = Int16(at + 2),
            .DayOfWeek = Int16(at + 4),
            .Day = Int16(at + 6),
            .Hour = Int16(at + 8),
            .Minute = Int16(at + 10),
            .Second = Int16(at + 12),
            .Milliseconds = Int16(at + 14)};
  }

 private:
  uint8_t Byte(size_t at) const { return at < bytes_.size() ? static_cast<uint8_t>(bytes_[at]) : 0; }

  // A view only: the caller's bytes must outlive the reader.
  std::string_view bytes_;
};

// Starts from 172 zero bytes, so a field that is not written and the rest of a short name stay
// zero. Put relies on at + width staying within kSize.
class RecordWriter {
 public:
  void Put(size_t at, uint32_t value, size_t width) {
    for (size_t i = 0; i < width; ++i) bytes_[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
  }

  void Name(size_t at, std::u16string_view name) {
    // Keeps 31 units at most; the 32nd is left zero and ends the name.
    name = name.substr(0, AS_TimeZone::kNameLength - 1);
    for (size_t i = 0; i < name.size(); ++i) Put(at + 2 * i, name[i], 2);
  }

  void Date(size_t at, const SystemTime& date) {
    const std::array<int, 8> fields = {date.Year, date.Month,  date.DayOfWeek, date.Day,
                                       date.Hour, date.Minute, date.Second,    date.Milliseconds};
    for (size_t i = 0; i < fields.size(); ++i) Put(at + 2 * i, static_cast<uint32_t>(fields[i]), 2);
  }

  std::string Bytes() && { return std::move(bytes_); }

 private:
  std::string bytes_ = std::string(AS_TimeZone::kSize, '\0');
};

// The name also serves as the TZID of the event's lines, so it must not be empty.
TQ_VCAL_TZ NamedZone(TQ_VCAL_TZ zone) {
  if (zone.Name.empty()) zone.Name = "Unk";
  return zone;
}

int Minutes(std::string_view offset) { return VCalendar_ConvertOffsetStringToLong(offset); }

/// Mask 1 (Sunday), and a mask of several days, give 0.
int DayOfWeekFromMask(int mask) {
  // Bit n stands for day n: mask 2 gives 1 (Monday), mask 64 gives 6 (Saturday).
  for (int day = 1; day < 7; ++day) {
    if (mask == 1 << day) return day;
  }
  return 0;
}

// The time of day comes from the section's start, the rest from its rule. Instance -1, mask 1 and
// month 10 with a start at 03:00 become month 10, day 5, day of week 0, hour 3: the last Sunday of
// October.
SystemTime ChangeDate(const TQ_VCAL_TZ_SECTION& section) {
  SystemTime date = section.Start;
  date.Year = 0;
  date.Day = section.Rule.Instance < 0 ? kLastInstance : section.Rule.Instance;
  date.Month = section.Rule.MonthOfYear;
  date.DayOfWeek = section.Rule.DayOfWeekMask > 0 ? DayOfWeekFromMask(section.Rule.DayOfWeekMask) : 0;
  return date;
}

/// A name that came from a device, made safe inside a quoted parameter.
std::string QuotedZoneName(std::string_view name) {
  return Concat("\"", RemoveCharacters(StripLineBreaks(name), "\""), "\"");
}

/// The first event's line of that name: from after its CR LF to before the next.
struct EventLine {
  size_t Begin = 0;
  size_t End = 0;
};

std::optional<EventLine> FindEventLine(std::string_view text, std::string_view name) {
  const size_t event = text.find(kEventStart);
  if (event == npos) return std::nullopt;
  // Only the first event: an exception's times are its own.
  const size_t event_end = std::min(text.find(kEventEnd, event), text.size());
  // The search begins at the event, so the DTSTART lines of a VTIMEZONE before it are passed over.
  // No match is npos, which also ends the loop.
  for (size_t at = text.find(Concat("\r\n", name), event); at < event_end;
       at = text.find(Concat("\r\n", name), at + 2)) {
    const size_t after = at + 2 + name.size();
    // Without this check a longer property name that begins the same would match.
    if (after < text.size() && (text[after] == ':' || text[after] == ';')) {
      return EventLine{at + 2, std::min(text.find("\r\n", after), text.size())};
    }
  }
  return std::nullopt;
}

/// The parameters of a line with its TZID naming the zone.
std::string WithZoneId(std::string_view parameters, std::string_view zone_name) {
  const std::string quoted = QuotedZoneName(zone_name);
  constexpr std::string_view kTzid = ";TZID=";
  if (!StartsWithNoCase(parameters, kTzid)) return Concat(kTzid, quoted, parameters);

  std::string_view rest = parameters.substr(kTzid.size());
  // A quoted id may hold a semicolon, so it ends at its closing quote. With zone New, both
  // ;TZID="A;B";X=1 and ;TZID=A;X=1 become ;TZID="New";X=1.
  if (rest.starts_with('"')) {
    const size_t close = rest.find('"', 1);
    rest = close == npos ? std::string_view() : rest.substr(close + 1);
  } else {
    rest = rest.substr(std::min(rest.find(';'), rest.size()));
  }
  return Concat(kTzid, quoted, rest);
}

}  // namespace

AS_TimeZone AS_TimeZone::FromBytes(std::string_view bytes) {
  const RecordReader record(bytes);
  return {.Bias = record.Int32(0),
          .StandardName = record.Name(kStandardNameAt),
          .StandardDate = record.Date(kStandardDateAt),
          .StandardBias = record.Int32(kStandardBiasAt),
          .DaylightName = record.Name(kDaylightNameAt),
          .DaylightDate = record.Date(kDaylightDateAt),
          .DaylightBias = record.Int32(kDaylightBiasAt)};
}

std::string AS_TimeZone::ToBytes() const {
  RecordWriter record;
  record.Put(0, static_cast<uint32_t>(Bias), 4);
  record.Name(kStandardNameAt, StandardName);
  record.Date(kStandardDateAt, StandardDate);
  record.Put(kStandardBiasAt, static_cast<uint32_t>(StandardBias), 4);
  record.Name(kDaylightNameAt, DaylightName);
  record.Date(kDaylightDateAt, DaylightDate);
  record.Put(kDaylightBiasAt, static_cast<uint32_t>(DaylightBias), 4);
  return std::move(record).Bytes();
}

std::optional<TQ_VCAL_TZ> GetVCALTZFromString(std::string_view text, bool corrections) {
  return Guarded(std::optional<TQ_VCAL_TZ>(), [&]() -> std::optional<TQ_VCAL_TZ> {
    const auto bytes = FromBase64(text);
    // An empty value has to be refused here, since FromBytes would read it as a record of zeros,
    // which is a valid zone at UTC.
    if (!bytes || bytes->empty()) return std::nullopt;

    AS_TimeZone record = AS_TimeZone::FromBytes(*bytes);
    // Bias -60, StandardBias 0 and DaylightBias -60 give 60 for standard and 120 for daylight
    // time.
    const int standard = -(record.Bias + record.StandardBias);
    const int daylight = -(record.Bias + record.DaylightBias);
    if (corrections) {
      if (record.StandardDate.Year == 0) record.StandardDate.Year = 2000;
      if (record.DaylightDate.Year == 0) record.DaylightDate.Year = 2000;
    }
    // Each section takes the offset before its change and then the one after it, hence the swapped
    // order in the two calls.
    return TQ_VCAL_TZ{.Name = std::string(CutUtf8(ToUtf8(record.StandardName), kLongestZoneName)),
                      .Standard = VCAL_SetTimeZoneSectionFromRegStruct(record.StandardDate, daylight, standard),
                      .Daylight = VCAL_SetTimeZoneSectionFromRegStruct(record.DaylightDate, standard, daylight)};
  });
}

AS_TimeZone AS_Convert_TQ_VCAL_TZ(const TQ_VCAL_TZ& zone) {
  // StandardBias stays 0 because Bias already holds the whole standard offset. With +0100 standard
  // and +0200 daylight, Bias is -60 and DaylightBias is 60 - 120 = -60.
  AS_TimeZone record{.Bias = -Minutes(zone.Standard.OffsetTo),
                     .StandardDate = ChangeDate(zone.Standard),
                     .DaylightDate = ChangeDate(zone.Daylight),
                     .DaylightBias = Minutes(zone.Daylight.OffsetFrom) - Minutes(zone.Daylight.OffsetTo)};
  if (!zone.Name.empty()) record.StandardName = ToUtf16(zone.Name);

  const SystemTime& daylight = record.DaylightDate;
  // All three at zero means that the zone has no daylight rule. The standard date is then cleared
  // only if its two offsets agree; otherwise it still marks a real change.
  if (daylight.Day == 0 && daylight.Month == 0 && daylight.DayOfWeek == 0) {
    if (EqualsNoCase(zone.Standard.OffsetTo, zone.Standard.OffsetFrom)) record.StandardDate = {};
  } else {
    record.DaylightName = u"Daylight";
  }
  return record;
}

std::optional<AppointmentTimeZone> GetAppointmentTimezoneString(TQ_VCAL_TYPE& calendar, std::optional<FileTime> start) {
  return Guarded(std::optional<AppointmentTimeZone>(), [&]() -> std::optional<AppointmentTimeZone> {
    VCalendar_ParseTimeZoneInformation(calendar);
    if (!VCalendar_HasTimeZoneInformation(calendar)) return std::nullopt;
    return AppointmentTimeZone{
        .Value = ToBase64(AS_Convert_TQ_VCAL_TZ(calendar.TZ).ToBytes()),
        .Offset = start ? VCalendar_GetApplicableOffset(calendar.TZ, *start, TimeBasis::Utc) : 0};
  });
}

std::optional<AppointmentTimeZone> GetAppointmentTimezoneString(std::string_view calendar,
                                                                std::optional<FileTime> start) {
  // The parsed zone is dropped with this local context; a caller that needs calendar.TZ afterwards
  // uses the other overload.
  TQ_VCAL_TYPE context{.Text = std::string(calendar)};
  return GetAppointmentTimezoneString(context, start);
}

void SetVCalendarTimeZoneBlock(std::string& text, const TQ_VCAL_TZ& zone) {
  const std::string block = VCalendar_BuildVTimeZone(NamedZone(zone));
  constexpr std::string_view kBlockEnd = "END:VTIMEZONE\r\n";
  const size_t begin = text.find("BEGIN:VTIMEZONE");
  // A block without its end line counts as none, and the new one goes before the first event. With
  // no event either, the text stays as it is.
  const size_t end = begin == npos ? npos : text.find(kBlockEnd, begin);
  if (end != npos) {
    text.replace(begin, end + kBlockEnd.size() - begin, block);
  } else if (const size_t event = text.find(kEventStart); event != npos) {
    text.insert(event, block);
  }
}

void ApplyVCALTZToVCalendar(std::string& text, const TQ_VCAL_TZ& zone) {
  Guarded([&] {
    const TQ_VCAL_TZ named = NamedZone(zone);
    SetVCalendarTimeZoneBlock(text, named);
    DayChange change;
    // Only the start reports its day change: an end that crosses midnight must not move the rule.
    ChangeVCalendarTimeIntoTimeZone(text, "DTSTART", named, &change);
    ChangeVCalendarTimeIntoTimeZone(text, "DTEND", named);
    AdjustVCalendarRRule(text, change);
  });
}

bool ChangeVCalendarTimeIntoTimeZone(std::string& text, std::string_view property, const TQ_VCAL_TZ& zone,
                                     DayChange* change) {
  const auto line = FindEventLine(text, property);
  if (!line) return false;

  const std::string_view whole = std::string_view(text).substr(line->Begin, line->End - line->Begin);
  // The last colon, because a quoted parameter may contain colons while a date-time value has
  // none.
  const size_t colon = whole.rfind(':');
  const std::string_view parameters = whole.substr(property.size(), colon - property.size());
  std::string value(whole.substr(colon + 1));

  if (const auto utc = ConvertVCALTimetoFILETIME(value)) {
    const int offset = VCalendar_GetApplicableOffset(zone, *utc, TimeBasis::Utc);
    const FileTime local = FileTime_ApplyBias(*utc, offset);
    value = FileTimeToGMTVCALTime(local);
    const SystemTime local_fields = ToSystemTime(local);
    // An offset is less than a day, so a different day of the month means exactly one day. 23:30
    // UTC on 31 December at offset 60 becomes 00:30 on 1 January: Days is 1 and Year is the new
    // year.
    if (change && ToSystemTime(*utc).Day != local_fields.Day) {
      *change = {.Days = offset > 0 ? 1 : -1, .Year = local_fields.Year};
    }
  }
  // The parameters are a view into the text, so the new line is built in full before the
  // replacement changes it.
  text.replace(line->Begin, line->End - line->Begin, Concat(property, WithZoneId(parameters, zone.Name), ":", value));
  return true;
}

void AdjustVCalendarRRule(std::string& text, const DayChange& change) {
  if (change.Days == 0) return;
  const auto line = FindEventLine(text, "RRULE");
  if (!line) return;
  constexpr size_t kValueAt = std::string_view("RRULE:").size();
  // A rule line with parameters has a semicolon here and is left alone.
  if (text[line->Begin + kValueAt - 1] != ':') return;

  const size_t begin = line->Begin + kValueAt;
  const RRULETYPE rule = ParseRRuleData(std::string_view(text).substr(begin, line->End - begin));
  text.replace(begin, line->End - begin, BuildRRuleString(AdjustRRule(rule, change.Days, change.Year)));
}

std::optional<OffsetDate> GetOffsetDate(std::string_view name, XmlNode container, const TQ_VCAL_TZ& zone) {
  const auto text = container.ChildText(name);
  if (!text) return std::nullopt;
  const auto time = ConvertVCALTimetoFILETIME(*text);
  if (!time) return std::nullopt;
  return OffsetDate{.Time = *time, .Offset = VCalendar_GetApplicableOffset(zone, *time, TimeBasis::Utc)};
}

}  // namespace ombrelin
