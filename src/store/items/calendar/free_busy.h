// When a mailbox's owner is busy, read from the appointments of its "/Calendar".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"

namespace ombrelin {

enum class BusyState { Free = 0, Tentative = 1, Busy = 2, OutOfOffice = 3 };

struct BusyRange {
  FileTime Start{};
  FileTime End{};
  BusyState State = BusyState::Busy;

  bool operator==(const BusyRange&) const = default;
};

/// A longer question is answered for this many days from its start.
inline constexpr int kMaxFreeBusyDays = 1830;

/// The calendar that a mailbox's free/busy is read from.
inline constexpr std::string_view kFreeBusyCalendar = "/Calendar";

/// Every occurrence that overlaps the range, cut to it, ordered by start; all in UTC. Free, transparent and cancelled
/// events are left out; a tentative one ("STATUS:TENTATIVE") is tentative. A mailbox without the calendar `folder` has
/// none; nothing when the calendar cannot be read.
std::optional<std::vector<BusyRange>> GetFreeBusyRanges(std::string_view postoffice, std::string_view mailbox,
                                                        FileTime start, FileTime end,
                                                        std::string_view folder = kFreeBusyCalendar);

/// "20240131T090000Z/20240131T100000Z,..." with overlaps merged; empty for no ranges.
std::string WriteFreeBusyPeriods(const std::vector<BusyRange>& ranges);

/// One "FREEBUSY;FBTYPE=...:" line, with its CR LF, for each state that the ranges hold: "BUSY", "BUSY-TENTATIVE" and
/// "BUSY-UNAVAILABLE", in that order; empty for no ranges.
std::string WriteFreeBusyLines(const std::vector<BusyRange>& ranges);

enum class FreeBusyFormat {
  Periods,         ///< "20240131T090000Z/20240131T100000Z,..." with overlaps merged; empty when free throughout
  HalfHourDigits,  ///< the highest BusyState of each 30 minutes
};

/// Those ranges as text.
std::optional<std::string> GetFreeBusy(std::string_view postoffice, std::string_view mailbox, FileTime start,
                                       FileTime end, FreeBusyFormat format);

}  // namespace ombrelin
