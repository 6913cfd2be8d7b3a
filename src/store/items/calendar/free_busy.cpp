#include "store/items/calendar/free_busy.h"

#include <algorithm>
#include <iterator>

#include "formats/vdata/recurrence_rule_v1.h"
#include "foundation/dates.h"
#include "foundation/files.h"
#include "foundation/strings.h"
#include "store/folders/folder_paths.h"
#include "store/items/calendar/appointment_headers.h"
#include "store/items/calendar/appointment_properties.h"
#include "store/items/calendar/event_times.h"
#include "store/items/calendar/occurrences.h"
#include "store/items/item_values.h"
#include "store/items/mailbox_time_zone.h"
#include "store/items/store_provider.h"

namespace ombrelin {
namespace {

constexpr std::string_view kCalendarFolder = "/Calendar";
constexpr int64_t kSlotSeconds = 30 * 60;

FileTime LimitRange(FileTime start, FileTime end) {
  return std::min(end, FILETIME_AddSeconds(start, int64_t{kMaxFreeBusyDays} * kSecondsPerDay));
}

FileTime WallClockToUtc(const TQ_VCAL_TZ& zone, FileTime time) {
  return FileTime_ApplyBias(time, -VCalendar_GetApplicableOffset(zone, time, TimeBasis::WallClock));
}

bool TakesUpTime(const CalendarEvent& event) {
  const std::string transparency = getVCALString(event.Properties(), "TRANSP");
  return event.Start() && !EqualsAnyNoCase(transparency, {"TRANSPARENT", "1"}) &&
         !EqualsNoCase(getVCALString(event.Properties(), "STATUS"), "CANCELLED");
}

/// What is left has the zones, and is short however many overrides there are.
std::string WithoutEvents(std::string_view calendar) {
  std::string rest;
  size_t from = 0;
  for (const VSectionText& event : FindVSections(calendar, "VEVENT")) {
    rest += calendar.substr(from, event.Begin - from);
    from = event.End;
  }
  return rest.append(calendar.substr(from));
}

/// Gathers the occurrences of a mailbox's appointments that touch one range.
class BusyRangeCollector {
 public:
  BusyRangeCollector(TQ_VCAL_TZ owner_zone, FileTime start, FileTime end)
      : owner_zone_(std::move(owner_zone)), start_(start), end_(end) {}

  void AddAppointment(const IndexItem& item) {
    const auto state = static_cast<BusyState>(StoreItem_GetInteger(item, "PR_BNP_BusyStatus").value_or(2));
    if (state < BusyState::Tentative || state > BusyState::OutOfOffice || IsSingleEventElsewhere(item)) return;

    std::string calendar = StoreItem_GetText(item, "PR_BNP_vCalendar").value_or("");
    if (!FindVSection(calendar, "VEVENT")) calendar = GenerateVEVENTFromStoreItemProps(item).value_or("");
    const std::string zones = WithoutEvents(calendar);
    const CalendarEvent master(zones, FindMasterComponent(calendar, "VEVENT").value_or(""), owner_zone_);

    std::vector<FileTime> skipped = master.OccurrencesNamedBy(master, "EXDATE");
    for (const VSectionText& block : FindVSections(calendar, "VEVENT")) {
      if (block.Inner.data() == master.Text().data()) continue;
      const CalendarEvent changed(zones, block.Inner, owner_zone_);
      std::ranges::copy(master.OccurrencesNamedBy(changed, "RECURRENCE-ID"), std::back_inserter(skipped));
      if (TakesUpTime(changed)) AddOccurrence(changed, *changed.Start(), state);
    }
    if (!TakesUpTime(master)) return;
    std::ranges::sort(skipped);
    for (const FileTime start : ListStarts(master)) {
      if (!std::ranges::binary_search(skipped, start)) AddOccurrence(master, start, state);
    }
  }

  std::vector<BusyRange> TakeRanges() {
    std::ranges::stable_sort(ranges_, {}, &BusyRange::Start);
    return std::move(ranges_);
  }

 private:
  // No wall clock is more than a day from UTC.
  FileTime Earliest() const { return FILETIME_AddSeconds(start_, -kSecondsPerDay); }
  FileTime Latest() const { return FILETIME_AddSeconds(end_, kSecondsPerDay); }

  /// Decided from the row, so that most files need not be read.
  bool IsSingleEventElsewhere(const IndexItem& item) const {
    const auto [start, end] = GetAppointmentDatesFromIndex(item);
    if (!start || !end || StoreItem_GetInteger(item, "PR_BNP_IsRecurring").value_or(0) != 0) return false;
    return UnixTimeToFileTime(*end) < Earliest() || UnixTimeToFileTime(*start) > Latest();
  }

  /// The starts near the range, in the form of the event's own.
  std::vector<FileTime> ListStarts(const CalendarEvent& event) const {
    const FileTime first = *event.Start();
    const std::string text = getVCALString(event.Properties(), "RRULE");
    if (text.empty()) return {first};

    const TQ_VCAL_TZ zone = event.IsAllDay() || event.RecursInUtc() ? TQ_VCAL_TZ{} : event.Zone();
    const FileTime wall_start = FileTime_ApplyBias(first, VCalendar_GetApplicableOffset(zone, first, TimeBasis::Utc));
    const RRULETYPE rule = ParseAnyRRule(text, ToSystemTime(wall_start));
    const FileTime from = FILETIME_AddSeconds(Earliest(), -FileTime_DiffInSecs(first, *event.End()));

    std::vector<FileTime> starts;
    for (const FileTime wall : ListOccurrences(rule, wall_start, from, Latest())) {
      const FileTime start = WallClockToUtc(zone, wall);
      // An UNTIL without "Z" is UTC from some writers and local from others.
      const FileTime compared = Contains(text, "Z") ? start : std::min(start, wall);
      if (IsEmptyModificationDate(rule.EndDate) || compared <= rule.EndDate) starts.push_back(start);
    }
    return starts;
  }

  void AddOccurrence(const CalendarEvent& event, FileTime start, BusyState state) {
    FileTime end = FILETIME_AddSeconds(start, FileTime_DiffInSecs(*event.Start(), *event.End()));
    if (event.IsAllDay()) {
      start = WallClockToUtc(event.Zone(), start);
      end = WallClockToUtc(event.Zone(), end);
    }
    const BusyRange range{std::max(start, start_), std::min(end, end_), state};
    if (range.Start < range.End) ranges_.push_back(range);
  }

  TQ_VCAL_TZ owner_zone_;
  FileTime start_;
  FileTime end_;
  std::vector<BusyRange> ranges_;
};

std::string WritePeriods(const std::vector<BusyRange>& ranges) {
  std::vector<std::string> periods;
  for (auto range = ranges.begin(); range != ranges.end();) {
    const FileTime start = range->Start;
    FileTime end = range->End;
    for (; range != ranges.end() && range->Start <= end; ++range) end = std::max(end, range->End);
    periods.push_back(Concat(FileTimeToGMTVCALTime(start), "Z/", FileTimeToGMTVCALTime(end), "Z"));
  }
  return stringVectorJoin(periods, ",");
}

std::string WriteDigits(const std::vector<BusyRange>& ranges, FileTime start, FileTime end) {
  const auto slots_until = [&](FileTime time) {
    return static_cast<size_t>((std::max<int64_t>(FileTime_DiffInSecs(start, time), 0) + kSlotSeconds - 1) /
                               kSlotSeconds);
  };
  std::string digits(slots_until(end), '0');
  for (const BusyRange& range : ranges) {
    const auto digit = static_cast<char>('0' + static_cast<int>(range.State));
    const auto first = static_cast<size_t>(FileTime_DiffInSecs(start, range.Start) / kSlotSeconds);
    for (size_t slot = first; slot < slots_until(range.End); ++slot) digits[slot] = std::max(digits[slot], digit);
  }
  return digits;
}

}  // namespace

std::optional<std::vector<BusyRange>> GetFreeBusyRanges(std::string_view postoffice, std::string_view mailbox,
                                                        FileTime start, FileTime end) {
  const auto directory = GetIndexFolderPath(postoffice, mailbox, kCalendarFolder);
  if (directory && !FolderExists(*directory)) return std::vector<BusyRange>();
  const auto calendar = StoreFolder_Open(postoffice, mailbox, kCalendarFolder, StoreKind::Calendar);
  if (!calendar) return std::nullopt;

  BusyRangeCollector collector(VCAL_GetMailboxTimeZone(postoffice, mailbox).value_or(TQ_VCAL_TZ{}), start,
                               LimitRange(start, end));
  for (bool found = calendar->FindFirstItem(); found; found = calendar->FindNextItem()) {
    collector.AddAppointment(calendar->CurrentItem());
  }
  return collector.TakeRanges();
}

std::optional<std::string> GetFreeBusy(std::string_view postoffice, std::string_view mailbox, FileTime start,
                                       FileTime end, FreeBusyFormat format) {
  const auto ranges = GetFreeBusyRanges(postoffice, mailbox, start, end);
  if (!ranges) return std::nullopt;
  return format == FreeBusyFormat::Periods ? WritePeriods(*ranges)
                                           : WriteDigits(*ranges, start, LimitRange(start, end));
}

}  // namespace ombrelin
