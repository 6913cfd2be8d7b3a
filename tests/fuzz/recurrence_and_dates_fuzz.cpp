// The short texts: recurrence rules of both versions, dates, durations and offsets.
#include <cstdint>

#include "formats/vdata/recurrence_rule_v1.h"
#include "foundation/dates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ombrelin;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The start is Thursday 29 February 2024, a leap day, so a shift of one day either way lands on
  // 28 February or crosses into March.
  const RRULETYPE rule = ParseAnyRRule(text, SystemTime{.Year = 2024, .Month = 2, .DayOfWeek = 4, .Day = 29}, "+0530");
  for (const int days : {-1, 1}) BuildRRuleString(AdjustRRule(rule, days, 2024));
  ConvertRRuleV1ToV2(ConvertRRuleV2ToV1(text), 2);

  // The same bytes serve as both arguments, and only a time that parsed is formatted.
  if (const auto time = ConvertVCALTimetoFILETIME(text, text)) FileTimeToGMTISOTime_Ex(*time);
  FormatDate(text);
  VBDateToISO8601Date(text);
  GetISO8601Seconds(text);
  return 0;
}
