// Recurrence rules in the vCalendar 1.0 grammar, such as "W1 MO WE #5" or "MP1 2+ TU 20201231T000000".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "formats/vdata/recurrence_rule.h"

namespace ombrelin {

/// Reads a 1.0 rule; the arguments are those of ParseRRuleData. A rule that ends by count gets 4501-01-01 as its
/// end date.
RRULETYPE ParseRRuleDataAlt(std::string_view text, const std::optional<SystemTime>& start = std::nullopt,
                            std::string_view offset = {});

/// Reads a rule of either version: 2.0 when it holds "FREQ=".
RRULETYPE ParseAnyRRule(std::string_view text, const std::optional<SystemTime>& start = std::nullopt,
                        std::string_view offset = {});

/// A 1.0 rule as 2.0 text; a text that is no 1.0 rule is returned as it is. `start_month` is the month of the first
/// occurrence, which a yearly rule by position leaves unsaid in 1.0.
std::string ConvertRRuleV1ToV2(std::string_view text, int start_month = 0);

/// A 2.0 rule as 1.0 text; a text without "FREQ=" is returned as it is.
std::string ConvertRRuleV2ToV1(std::string_view text);

}  // namespace ombrelin
