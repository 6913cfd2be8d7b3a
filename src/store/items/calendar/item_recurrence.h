// Between a recurrence rule and the recurrence properties of an appointment or task, whose days are UTC days.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "store/index/index_item.h"

namespace ombrelin {

/// How a series begins.
struct SeriesStart {
  std::string_view Start{};   ///< the DTSTART value
  std::string_view Offset{};  ///< the zone's standard offset, "+0100"; empty for none
  bool AllDay = false;
};

/// Replaces the recurrence properties by those of a rule of either version; an empty rule means no recurrence.
void SetRecurrenceProperties(IndexItem& item, std::string_view rule, const SeriesStart& series);

/// The item's "RRULE:" line with its CR LF; nothing for an item that does not recur.
std::optional<std::string> GenerateRRULEFromStoreItemProps(const IndexItem& item);

/// Marks in the row whether the calendar has occurrences that the row's times and rule do not show: dates of its own
/// (RDATE), or blocks that override an occurrence.
void SetExtraOccurrencesMark(IndexItem& item, std::string_view calendar);

/// True when the row's start and end are the appointment's one occurrence, so that its file need not be read. A row
/// without the mark, written before rows carried it or by a writer that sets no calendar, is not trusted.
bool IsSingleOccurrenceRow(const IndexItem& item);

/// The rule for the text of a SIF appointment: it has every stored field, and neither "RRULE:" nor a line end.
std::string GenerateRRuleFromStoreItem(const IndexItem& item);

}  // namespace ombrelin
