// Whether an appointment or a task happens within a time range, as a calendar-query asks it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/vdata/time_zone.h"
#include "store/index/index_item.h"
#include "store/items/calendar/event_instances.h"

namespace ombrelin {

/// A time range in UTC; a missing end is open. `Alarms` tests when the item's alarms go off, not the item itself.
struct TimeRange {
  std::optional<FileTime> Start{};
  std::optional<FileTime> End{};
  bool Alarms = false;
};

/// When an appointment that happens once begins and ends.
struct RowSpan {
  FileTime First{};
  FileTime Last{};  ///< never before First
};

/// The span of an appointment whose row tells it all: one that does not recur, has no extra occurrences and has a
/// start or an end. Such an event overlaps a range exactly when its span does. Nothing for any other row.
std::optional<RowSpan> SingleOccurrenceSpan(const IndexItem& item);

/// Whether one occurrence of the item overlaps the range: its rule, extra dates, exceptions and overrides are
/// expanded in the item's own zone (`owner_zone` where its text names none). An event overlaps when it starts before
/// the range ends and ends after it starts, one of no length when it starts within it. A task goes by its start, due
/// date, duration, completion and creation; one with none of them is always in the range.
bool ItemOverlapsTimeRange(const IndexItem& item, bool is_task, const TimeRange& range, const TQ_VCAL_TZ& owner_zone);

/// Whether a span lies in the range as an event's table says: one that takes time overlaps it, one that takes none
/// begins in it.
bool SpanOverlapsTimeRange(const TimeRange& range, FileTime start, FileTime end);

/// Every occurrence of the series that may lie in the range, or with `range.Alarms` whose alarms may go off in it, as
/// EventSeries::InstancesNear gives them; a range without an end reaches ten years on. A series without a start has
/// its one block alone, at no time.
std::vector<EventInstance> InstancesNearTimeRange(const EventSeries& series, const TimeRange& range);

/// The blocks of the first series of `component` blocks in a calendar text ("VEVENT", "VTODO", "VJOURNAL") that have
/// an occurrence in the range, as ItemOverlapsTimeRange tests it: each an offset into `calendar` of the block's inner
/// text. With `range.Alarms`, the offsets of the inner texts of the blocks' VALARMs that go off in the range instead.
/// Ascending.
std::vector<size_t> BlocksInTimeRange(std::string calendar, std::string_view component, const TimeRange& range,
                                      const TQ_VCAL_TZ& owner_zone);

}  // namespace ombrelin
