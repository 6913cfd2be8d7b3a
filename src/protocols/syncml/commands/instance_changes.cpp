#include "protocols/syncml/commands/instance_changes.h"

#include <algorithm>
#include <vector>

#include "formats/vdata/content_lines.h"
#include "formats/vdata/moved_instances.h"
#include "formats/vdata/property_finder.h"
#include "formats/vdata/text_editing.h"
#include "foundation/strings.h"
#include "store/items/calendar/event_times.h"

namespace ombrelin {
namespace {

/// The moved instances of a text, with their keys, in the order of their blocks.
struct MovedBlock {
  VSectionText Block;
  std::string Key;
};

std::vector<MovedBlock> MovedBlocks(std::string_view text) {
  std::vector<MovedBlock> found;
  for (const VSectionText& event : FindVSections(text, "VEVENT")) {
    if (auto key = MovedInstanceKey(event.Inner)) found.push_back({event, *std::move(key)});
  }
  return found;
}

std::optional<VSectionText> SeriesBlock(std::string_view text) {
  for (const VSectionText& event : FindVSections(text, "VEVENT")) {
    if (!OverridesOccurrence(event.Inner)) return event;
  }
  return std::nullopt;
}

std::string Splice(std::string_view text, const VSectionText& block, std::string_view replacement) {
  return Concat(text.substr(0, block.Begin), replacement, text.substr(block.End));
}

/// A property's line, without its line ending.
std::string ContentLine(std::string_view name, std::string_view attributes, std::string_view value) {
  return Concat(name, attributes.empty() ? "" : ";", attributes, ":", value);
}

/// The RECURRENCE-ID line for the occurrence that a recurrence id names.
std::string RecurrenceIdLine(const VCALItem& named) {
  return ContentLine("RECURRENCE-ID", named.Attributes, StripLineBreaks(named.Value));
}

/// The time that a date-time value names, read in the zones of `calendar`.
std::optional<FileTime> InstantOf(std::string_view calendar, std::string_view attributes, std::string_view value) {
  const TQ_VCAL_TZ unknown{};
  return CalendarEvent(calendar, Concat(ContentLine("DTSTART", attributes, value), "\r\n"), unknown).Start();
}

std::optional<FileTime> RecurrenceInstant(std::string_view calendar, std::string_view event) {
  const auto named = RecurrenceIdOf(event);
  return named ? InstantOf(calendar, named->Attributes, StripLineBreaks(named->Value)) : std::nullopt;
}

/// The text with the zones of `from` that it does not define yet, before its first event.
std::string WithZonesOf(std::string text, std::string_view from) {
  for (const VSectionText& zone : FindVSections(from, "VTIMEZONE")) {
    const std::string id = getVCALString(zone.Inner, "TZID");
    const bool known = std::ranges::any_of(FindVSections(text, "VTIMEZONE"), [&](const VSectionText& own) {
      return getVCALString(own.Inner, "TZID") == id;
    });
    if (!known && !id.empty()) InsertVCALLineBefore(text, TrimRight(zone.Whole, "\r\n"), "BEGIN:VEVENT");
  }
  return text;
}

/// The block with the value of its UID line replaced, or one added.
std::string WithUid(std::string block, std::string_view uid) {
  if (uid.empty() || getVCALString(block, "UID") == uid) return block;
  RemoveVPropLines(block, "UID");
  InsertVCALLineBefore(block, Concat("UID:", uid), "END:VEVENT");
  return block;
}

/// The series block without the exclusions that name one of `instants`.
std::string WithoutExclusions(std::string_view calendar, std::string block, const std::vector<FileTime>& instants) {
  const std::vector<VCALItem> excluded = GetVCALItems(VCALPropertyFinder(block), "EXDATE");
  if (excluded.empty()) return block;
  std::vector<std::string> lines;
  for (const VCALItem& item : excluded) {
    std::vector<std::string> kept;
    const std::string values = StripLineBreaks(item.Value);
    for (const std::string_view value : SplitDelimitedString(values, ',')) {
      const auto instant = InstantOf(calendar, item.Attributes, value);
      if (!instant || std::ranges::find(instants, *instant) == instants.end()) kept.emplace_back(value);
    }
    if (!kept.empty()) {
      lines.push_back(ContentLine("EXDATE", item.Attributes, stringVectorJoin(kept, ",")));
    }
  }
  RemoveVPropLines(block, "EXDATE");
  for (const std::string& line : lines) InsertVCALLineBefore(block, line, "END:VEVENT");
  return block;
}

/// The occurrence that an entry's key names, as a property `name` in the zone of the series' start: a key of a UTC
/// time names it in UTC, one of a date names a day.
std::string OccurrenceLine(std::string_view name, std::string_view series, std::string_view key) {
  std::string attributes;
  if (key.find('T') == std::string_view::npos) {
    attributes = "VALUE=DATE";
  } else if (!key.ends_with('Z')) {
    const auto start = GetVCALItem(series, "DTSTART");
    attributes = start ? RemoveVCALParameter(start->Attributes, "VALUE=") : std::string();
  }
  return ContentLine(name, attributes, key);
}

std::optional<std::string> FoldSeries(std::string_view stored, std::string_view device) {
  const std::vector<MovedBlock> moved = MovedBlocks(stored);
  const auto series = SeriesBlock(device);
  // A device that sends the instances with their series says what they all are.
  if (moved.empty() || !series || !MovedInstanceKeys(device).empty()) return std::string(device);

  std::string text = WithZonesOf(std::string(device), stored);
  std::vector<FileTime> instants;
  for (const MovedBlock& block : moved) {
    if (const auto instant = RecurrenceInstant(stored, block.Block.Inner)) instants.push_back(*instant);
  }
  const auto own = SeriesBlock(stored);
  const std::string uid = own ? getVCALString(own->Inner, "UID") : std::string();
  const auto master = SeriesBlock(text);
  std::string edited = WithUid(WithoutExclusions(text, std::string(master->Whole), instants), uid);
  text = Splice(text, *master, edited);
  for (const MovedBlock& block : moved)
    InsertVCALLineBefore(text, TrimRight(block.Block.Whole, "\r\n"), "END:VCALENDAR");
  return text;
}

/// The device's event `changed` in place of the stored moved instance `target`.
std::optional<std::string> FoldInstance(std::string_view stored, const MovedBlock& target, const VSectionText& changed,
                                        std::string_view device) {
  std::string block(changed.Whole);
  for (const std::string_view name : {"RECURRENCE-ID", "X-RECURRENCE-ID", "RRULE", "RDATE", "EXDATE", "EXRULE"}) {
    RemoveVPropLines(block, name);
  }
  const auto named = GetVCALItem(target.Block.Inner, "RECURRENCE-ID");
  if (!named) return std::nullopt;
  InsertVCALLineBefore(block, RecurrenceIdLine(*named), "END:VEVENT");
  block = WithUid(std::move(block), getVCALString(target.Block.Inner, "UID"));
  return WithZonesOf(Splice(stored, target.Block, block), device);
}

}  // namespace

std::optional<FoldedInstance> FoldDeviceInstance(std::string_view stored, std::string_view device) {
  const auto changed = FindVSection(device, "VEVENT");
  const auto own = SeriesBlock(stored);
  if (!changed || !own || SeriesBlock(device) || !OverridesOccurrence(changed->Inner)) return std::nullopt;
  const auto instant = RecurrenceInstant(device, changed->Inner);
  if (!instant) return std::nullopt;
  const std::vector<MovedBlock> moved = MovedBlocks(stored);
  for (const MovedBlock& block : moved) {
    if (RecurrenceInstant(stored, block.Block.Inner) != instant) continue;
    // The first instance under that key, as the entry of that key names it.
    auto text = FoldInstance(stored, *std::ranges::find(moved, block.Key, &MovedBlock::Key), *changed, device);
    if (!text) return std::nullopt;
    return FoldedInstance{*std::move(text), block.Key};
  }

  // A new one: 1.0 devices name the occurrence with X-RECURRENCE-ID.
  std::string block(changed->Whole);
  if (const auto named = GetVCALItem(block, "X-RECURRENCE-ID"); named && !GetVCALItem(block, "RECURRENCE-ID")) {
    RemoveVPropLine(block, "X-RECURRENCE-ID");
    InsertVCALLineBefore(block, RecurrenceIdLine(*named), "END:VEVENT");
  }
  block = WithUid(std::move(block), getVCALString(own->Inner, "UID"));
  std::string text = WithZonesOf(std::string(stored), device);
  const auto master = SeriesBlock(text);
  text = Splice(text, *master, WithoutExclusions(text, std::string(master->Whole), {*instant}));
  InsertVCALLineBefore(text, TrimRight(block, "\r\n"), "END:VCALENDAR");
  const auto key = MovedInstanceKey(block);
  return FoldedInstance{std::move(text), key.value_or("")};
}

std::optional<std::string> FoldDeviceItem(std::string_view stored, std::optional<std::string_view> moved_key,
                                          std::string_view device) {
  if (!moved_key) return FoldSeries(stored, device);
  const std::vector<MovedBlock> moved = MovedBlocks(stored);
  const auto target = std::ranges::find(moved, *moved_key, &MovedBlock::Key);
  const auto changed = FindVSection(device, "VEVENT");
  if (target == moved.end() || !changed) return std::nullopt;
  return FoldInstance(stored, *target, *changed, device);
}

std::optional<std::string> DropMovedInstance(std::string_view stored, std::string_view moved_key) {
  const std::vector<MovedBlock> moved = MovedBlocks(stored);
  const auto target = std::ranges::find(moved, moved_key, &MovedBlock::Key);
  const auto named = target == moved.end() ? std::nullopt : GetVCALItem(target->Block.Inner, "RECURRENCE-ID");
  if (!named) return std::nullopt;
  std::string text = Splice(stored, target->Block, "");
  const auto series = SeriesBlock(text);
  if (!series) return text;
  // An exclusion names one occurrence: a range that the instance moved stays with the series' rule.
  std::string block(series->Whole);
  const std::string attributes = RemoveVCALParameter(named->Attributes, "RANGE=");
  InsertVCALLineBefore(block, ContentLine("EXDATE", attributes, StripLineBreaks(named->Value)), "END:VEVENT");
  return Splice(text, *series, block);
}

std::string WithOccurrenceNamed(std::string_view stored, std::string_view moved_key, std::string_view device) {
  const auto changed = FindVSection(device, "VEVENT");
  const auto series = SeriesBlock(stored);
  if (!changed || !series || OverridesOccurrence(changed->Inner)) return std::string(device);
  std::string block(changed->Whole);
  InsertVCALLineBefore(block, OccurrenceLine("RECURRENCE-ID", series->Inner, moved_key), "END:VEVENT");
  return Splice(device, *changed, block);
}

std::string AsSingleEvent(std::string_view device) {
  const std::vector<VSectionText> events = FindVSections(device, "VEVENT");
  if (events.size() != 1 || !OverridesOccurrence(events.front().Inner)) return std::string(device);
  const VSectionText* changed = &events.front();
  std::string block(changed->Whole);
  for (const std::string_view name : {"RECURRENCE-ID", "X-RECURRENCE-ID"}) {
    RemoveVPropLines(block, name);
  }
  return Splice(device, *changed, block);
}

std::optional<std::string> ExcludeOccurrence(std::string_view stored, std::string_view moved_key) {
  const auto series = SeriesBlock(stored);
  if (!series) return std::nullopt;
  const std::string line = OccurrenceLine("EXDATE", series->Inner, moved_key);
  const auto named = GetVCALItem(Concat(line, "\r\n"), "EXDATE");
  const auto instant = named ? InstantOf(stored, named->Attributes, named->Value) : std::nullopt;
  if (!instant) return std::nullopt;
  for (const VCALItem& item : GetVCALItems(VCALPropertyFinder(series->Inner), "EXDATE")) {
    const std::string values = StripLineBreaks(item.Value);
    for (const std::string_view value : SplitDelimitedString(values, ',')) {
      if (InstantOf(stored, item.Attributes, value) == instant) return std::nullopt;
    }
  }
  std::string block(series->Whole);
  InsertVCALLineBefore(block, line, "END:VEVENT");
  return Splice(stored, *series, block);
}

}  // namespace ombrelin
