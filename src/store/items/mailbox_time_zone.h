// The zone in which a mailbox's floating times are meant.
#pragma once

#include <optional>
#include <string_view>

#include "formats/vdata/time_zone.h"

namespace ombrelin {

/// The zone that the mailbox's "TimeZone" option names. Nothing without the option, for an unknown name, and after
/// an error, which is reported.
std::optional<TQ_VCAL_TZ> VCAL_GetMailboxTimeZone(std::string_view postoffice, std::string_view mailbox);

}  // namespace ombrelin
