#include "formats/vdata/calendar_context.h"

#include "formats/vdata/property_finder.h"
#include "foundation/dates.h"
#include "foundation/strings.h"

namespace ombrelin {
namespace {

constexpr size_t kMaxZoneNameLength = 259;
constexpr size_t kMaxOffsetLength = 15;
constexpr int64_t kSecondsPerYear = 366 * kSecondsPerDay;

std::string OffsetText(std::string_view value) {
  const std::string offset = RemoveCharacters(Trim(value), ":");
  return offset.size() <= kMaxOffsetLength ? offset : "";
}

TQ_VCAL_TZ_SECTION ReadSection(std::string_view block) {
  const VCALPropertyFinder finder(block);
  TQ_VCAL_TZ_SECTION section{.OffsetFrom = OffsetText(getVCALString(finder, "TZOFFSETFROM")),
                             .OffsetTo = OffsetText(getVCALString(finder, "TZOFFSETTO"))};
  std::optional<SystemTime> start;
  if (const auto time = ConvertVCALTimetoFILETIME(getVCALString(finder, "DTSTART"))) start = ToSystemTime(*time);
  if (const auto rule = GetVCALItem(finder, "RRULE")) section.Rule = ParseRRuleData(rule->Value, start);
  section.Start = start.value_or(SystemTime{});
  // Some clients write the yearly change as every twelfth month, in the month of DTSTART.
  RRULETYPE& rule = section.Rule;
  constexpr int kMonthsPerYear = 12;
  const bool monthly = rule.Type == RecurrenceType::Monthly || rule.Type == RecurrenceType::MonthlyNth;
  if (monthly && rule.Interval == kMonthsPerYear && rule.MonthOfYear == 0 && section.Start.Month != 0) {
    rule.Type = rule.Type == RecurrenceType::Monthly ? RecurrenceType::Yearly : RecurrenceType::YearlyNth;
    rule.Interval = 1;
    rule.MonthOfYear = section.Start.Month;
  }
  return section;
}

bool HasRule(const TQ_VCAL_TZ_SECTION& section) { return section.Rule.Type != RecurrenceType::Daily; }

/// Whether the section's last change lies before the time.
bool EndedBefore(const TQ_VCAL_TZ_SECTION& section, FileTime time) {
  return !IsEmptyModificationDate(section.Rule.EndDate) && section.Rule.EndDate < time;
}

/// The first block whose rule has not ended at the reference time, else the last.
TQ_VCAL_TZ_SECTION PickSection(std::string_view zone, std::string_view name, FileTime reference) {
  TQ_VCAL_TZ_SECTION picked;
  for (const VSectionText& block : FindVSections(zone, name)) {
    TQ_VCAL_TZ_SECTION section = ReadSection(block.Inner);
    if (name == "DAYLIGHT" && !HasRule(section)) continue;
    picked = std::move(section);
    if (HasRule(picked) && !EndedBefore(picked, reference)) break;
  }
  return picked;
}

TQ_VCAL_TZ ReadZone(std::string_view block, FileTime reference) {
  TQ_VCAL_TZ zone{.Name = getVCALString(block, "TZID"),
                  .Standard = PickSection(block, "STANDARD", reference),
                  .Daylight = PickSection(block, "DAYLIGHT", reference)};
  if (zone.Name.empty() || zone.Name.size() > kMaxZoneNameLength) zone.Name = "Unnamed";
  // A zone that has given up daylight saving still lists its old rules.
  if (EndedBefore(zone.Daylight, FILETIME_AddSeconds(reference, -kSecondsPerYear))) zone.Daylight = {};
  return zone;
}

/// The block that the reference property names, else the first.
std::string_view PickZoneBlock(const std::vector<VSectionText>& blocks, const VCALItem& reference) {
  if (const auto wanted = GetVALAttribute(reference.Attributes, "TZID="); wanted && blocks.size() > 1) {
    for (const VSectionText& block : blocks) {
      if (getVCALString(block.Inner, "TZID") == *wanted) return block.Inner;
    }
  }
  return blocks.front().Inner;
}

}  // namespace

bool VCalendar_FindFirst(TQ_VCAL_TYPE& context, std::string_view name) {
  context.Cursor = 0;
  return VCalendar_FindNext(context, name);
}

bool VCalendar_FindNext(TQ_VCAL_TYPE& context, std::string_view name) {
  const auto section = FindVSection(context.Text, name, context.Cursor);
  context.Component = section ? section->Inner : "";
  if (section) context.Cursor = section->End;
  return section.has_value();
}

bool VCalendar_HasTimeZoneInformation(const TQ_VCAL_TYPE& context) { return !context.TZ.Name.empty(); }

void VCalendar_ParseTimeZoneInformation(TQ_VCAL_TYPE& context, std::string_view reference_property) {
  if (VCalendar_HasTimeZoneInformation(context)) return;
  const bool has_component = !context.Component.empty();
  const VCALItem reference =
      GetVCALItem(has_component ? context.Component : context.Text, reference_property).value_or(VCALItem{});
  if (has_component && VCalendar_TimeCarriesZone(reference.Value)) return;

  if (const auto blocks = FindVSections(context.Text, "VTIMEZONE"); !blocks.empty()) {
    const FileTime instant = ConvertVCALTimetoFILETIME(reference.Value).value_or(Now());
    context.TZ = ReadZone(PickZoneBlock(blocks, reference), instant);
  } else if (const auto offset = GetVCALItem(context.Text, "TZ")) {
    context.TZ.Name = "Unspecified";
    context.TZ.Standard.OffsetFrom = context.TZ.Standard.OffsetTo = OffsetText(offset->Value);
  }
}

std::string VCalendar_GetStandardOffset(std::string_view text) {
  std::string offset;
  if (const auto zone = FindVSection(text, "VTIMEZONE")) {
    if (const auto standard = FindVSection(zone->Inner, "STANDARD"))
      offset = getVCALString(standard->Inner, "TZOFFSETTO");
  } else {
    offset = getVCALString(text, "TZ");
  }
  return offset.empty() ? offset : FormatZoneOffset(TZOffsetToLocal(offset));
}

}  // namespace ombrelin
