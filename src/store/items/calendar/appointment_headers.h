// The header lines in which an appointment's file repeats its row.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/index/index_item.h"

namespace ombrelin {

/// A new file: the row's headers and the empty line.
std::string Calendar_SaveFromIndexToMAI(const IndexItem& item);

/// A file with the row's headers in place of its own. Its other headers and its body stay as they are.
std::string Calendar_MergeIndexToMAI(const IndexItem& item, std::string_view message);

/// Sets the row properties that the file's first 300 header lines give.
void DOMCreateAppointmentNode(IndexItem& item, std::string_view message);

/// Start and end in seconds since 1970.
struct APPOINTMENTTYPE {
  std::optional<int64_t> Start{};
  std::optional<int64_t> End{};
};

APPOINTMENTTYPE GetAppointmentDatesFromIndex(const IndexItem& item);

/// The same from a file's headers; nothing unless it has both, and both are after 1970 began.
std::optional<APPOINTMENTTYPE> GetAppointmentDatesFromMessage(std::string_view path);

}  // namespace ombrelin
