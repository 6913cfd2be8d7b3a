/*
 * Finds when a mailbox is busy and writes the result as period lists, FREEBUSY lines or one digit
 * per half hour. Each appointment in the folder goes to a collector, which rejects what it can
 * from the row, expands the rest into occurrences and clips them to the requested range. The
 * writers rely on the result being sorted by start and lying within that range.
 */
#include "store/items/calendar/free_busy.h"

#include <algorithm>
#include <iterator>

#include "foundation/dates.h"
#include "foundation/files.h"
#include "foundation/strings.h"
#include "store/folders/folder_paths.h"
#include "store/items/calendar/appointment_headers.h"
#include "store/items/calendar/event_instances.h"
#include "store/items/calendar/item_recurrence.h"
#include "store/items/item_values.h"
#include "store/items/mailbox_time_zone.h"
#include "store/items/store_provider.h"

namespace ombrelin {
namespace {

constexpr int64_t kSlotSeconds = 30 * 60;

// The collector and WriteDigits must use the same limit, as the digit string is sized by it and
// the ranges are written into it unchecked.
FileTime LimitRange(FileTime start, FileTime end) {
  return std::min(end, FILETIME_AddSeconds(start, int64_t{kMaxFreeBusyDays} * kSecondsPerDay));
}

// A missing TRANSP or STATUS reads as empty and leaves the event busy. The test is made per
// occurrence, so a cancelled override frees its own time while the rest of the series stays busy.
bool TakesUpTime(const CalendarEvent& event) {
  const std::string transparency = getVCALString(event.Properties(), "TRANSP");
  return event.Start() && !EqualsAnyNoCase(transparency, {"TRANSPARENT", "1"}) &&
         !EqualsNoCase(getVCALString(event.Properties(), "STATUS"), "CANCELLED");
}

/// Gathers the occurrences of a mailbox's appointments that touch one range.
class BusyRangeCollector {
 public:
  BusyRangeCollector(TQ_VCAL_TZ owner_zone, FileTime start, FileTime end)
      : owner_zone_(std::move(owner_zone)), start_(start), end_(end) {}

  void AddAppointment(const IndexItem& item) {
    const auto state = static_cast<BusyState>(StoreItem_GetInteger(item, "PR_BNP_BusyStatus").value_or(2));
    // Both tests need only the row, so they come before the calendar text is fetched and expanded.
    if (state < BusyState::Tentative || state > BusyState::OutOfOffice || IsSingleEventElsewhere(item)) return;

    const EventSeries series(ItemCalendarText(item, "VEVENT"), "VEVENT", owner_zone_);
    for (const EventInstance& instance : series.InstancesNear(start_, end_)) {
      if (!TakesUpTime(*instance.Event)) continue;
      // An occurrence that is only pencilled in is tentative, whatever the series says.
      const bool tentative = EqualsNoCase(getVCALString(instance.Event->Properties(), "STATUS"), "TENTATIVE");
      // For a range of 09:00 to 17:00, an occurrence from 08:00 to 09:30 is cut to 09:00 to 09:30.
      const BusyRange range{std::max(instance.Start, start_), std::min(instance.End, end_),
                            tentative ? BusyState::Tentative : state};
      // InstancesNear may return neighbours of the range. One from 18:00 to 19:00 would be clipped
      // to 18:00 to 17:00 and is dropped here, as are occurrences of no length.
      if (range.Start < range.End) ranges_.push_back(range);
    }
  }

  // Moves the ranges out, so call it once, after the last AddAppointment.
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
    // Without both dates, or for a row that may recur, the row cannot rule the item out and its
    // text is read.
    if (!start || !end || !IsSingleOccurrenceRow(item)) return false;
    return UnixTimeToFileTime(*end) < Earliest() || UnixTimeToFileTime(*start) > Latest();
  }

  // The events of each series keep a reference to this zone, so it must outlive them.
  TQ_VCAL_TZ owner_zone_;
  FileTime start_;
  FileTime end_;
  std::vector<BusyRange> ranges_;
};

}  // namespace

// Ranges must ascend by start, and none may end before it starts, since the outer loop advances
// only through the inner one. States are ignored: 09:00 to 10:00, 10:00 to 11:00 and 13:00 to
// 14:00 give two periods, the first from 09:00 to 11:00.
std::string WriteFreeBusyPeriods(const std::vector<BusyRange>& ranges) {
  std::vector<std::string> periods;
  for (auto range = ranges.begin(); range != ranges.end();) {
    const FileTime start = range->Start;
    FileTime end = range->End;
    for (; range != ranges.end() && range->Start <= end; ++range) end = std::max(end, range->End);
    periods.push_back(Concat(FileTimeToGMTVCALTime(start), "Z/", FileTimeToGMTVCALTime(end), "Z"));
  }
  return stringVectorJoin(periods, ",");
}

std::string WriteFreeBusyLines(const std::vector<BusyRange>& ranges) {
  struct BusyKind {
    BusyState State;
    std::string_view Type;
  };
  constexpr BusyKind kBusyKinds[] = {
      {BusyState::Busy, "BUSY"},
      {BusyState::Tentative, "BUSY-TENTATIVE"},
      {BusyState::OutOfOffice, "BUSY-UNAVAILABLE"},
  };
  std::string lines;
  for (const BusyKind& kind : kBusyKinds) {
    std::vector<BusyRange> of_kind;
    // Copying keeps the order by start that merging needs, and only ranges of the same state are
    // merged.
    std::ranges::copy_if(ranges, std::back_inserter(of_kind),
                         [&](const BusyRange& r) { return r.State == kind.State; });
    if (!of_kind.empty()) lines += Concat("FREEBUSY;FBTYPE=", kind.Type, ":", WriteFreeBusyPeriods(of_kind), "\r\n");
  }
  return lines;
}

namespace {

std::string WriteDigits(const std::vector<BusyRange>& ranges, FileTime start, FileTime end) {
  // Rounds up to whole slots: 40 minutes after the start is 2400 seconds, and (2400 + 1799) / 1800
  // gives 2. A time before the start counts as 0.
  const auto slots_until = [&](FileTime time) {
    return static_cast<size_t>((std::max<int64_t>(FileTime_DiffInSecs(start, time), 0) + kSlotSeconds - 1) /
                               kSlotSeconds);
  };
  std::string digits(slots_until(end), '0');
  for (const BusyRange& range : ranges) {
    // The numeric values of BusyState go straight into the output, so renumbering them changes the
    // format.
    const auto digit = static_cast<char>('0' + static_cast<int>(range.State));
    const auto first = static_cast<size_t>(FileTime_DiffInSecs(start, range.Start) / kSlotSeconds);
    // The first slot is rounded down and the end up, so a range touching part of a slot fills it:
    // minutes 40 to 70 mark slots 1 and 2. Where ranges share a slot, the higher state wins.
    for (size_t slot = first; slot < slots_until(range.End); ++slot) digits[slot] = std::max(digits[slot], digit);
  }
  return digits;
}

}  // namespace

std::optional<std::vector<BusyRange>> GetFreeBusyRanges(std::string_view postoffice, std::string_view mailbox,
                                                        FileTime start, FileTime end, std::string_view folder) {
  const auto directory = GetIndexFolderPath(postoffice, mailbox, folder);
  // A calendar folder that does not exist means no busy time, whereas one that fails to open gives
  // nothing, so callers can tell free from unknown.
  if (directory && !FolderExists(*directory)) return std::vector<BusyRange>();
  const auto calendar = StoreFolder_Open(postoffice, mailbox, folder, StoreKind::Calendar);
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
  return format == FreeBusyFormat::Periods ? WriteFreeBusyPeriods(*ranges)
                                           : WriteDigits(*ranges, start, LimitRange(start, end));
}

}  // namespace ombrelin
