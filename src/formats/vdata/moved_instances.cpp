/*
 * Tells a series apart from the events that override one of its occurrences by looking for a
 * recurrence id in each VEVENT block. MovedInstanceKeys and EventsOfPart both count the overriding
 * events in block order, so an index into the keys is also the EventPart::Moved that selects the
 * same event.
 */
#include "formats/vdata/moved_instances.h"

#include "formats/vdata/content_lines.h"
#include "formats/vdata/text_editing.h"
#include "foundation/strings.h"

namespace ombrelin {
namespace {

// Punctuation and blanks drop out, so "2024-01-05T09:00:00Z" and "20240105T090000Z" give the same
// key.
std::string KeyOf(std::string_view value) {
  std::string key;
  for (const char c : value) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) key += c;
  }
  return key;
}

}  // namespace

std::optional<VCALItem> RecurrenceIdOf(std::string_view event) {
  auto named = GetVCALItem(event, "RECURRENCE-ID");
  return named ? named : GetVCALItem(event, "X-RECURRENCE-ID");
}

bool OverridesOccurrence(std::string_view event) { return RecurrenceIdOf(event).has_value(); }

std::optional<std::string> MovedInstanceKey(std::string_view event) {
  const auto named = RecurrenceIdOf(event);
  return named ? std::optional(KeyOf(named->Value)) : std::nullopt;
}

std::vector<std::string> MovedInstanceKeys(std::string_view calendar) {
  std::vector<std::string> keys;
  for (const VSectionText& event : FindVSections(calendar, "VEVENT")) {
    if (auto key = MovedInstanceKey(event.Inner)) keys.push_back(*std::move(key));
  }
  return keys;
}

std::string WithEventUids(std::string_view calendar, std::string_view uid) {
  if (uid.empty()) return std::string(calendar);
  return EditVSections(calendar, "VEVENT", [&](std::string& inner) {
    // The lookup passes over complete VALARM blocks, so a UID inside an alarm does not count as
    // the event's own.
    if (!GetVCALItem(inner, "UID")) inner = Concat("UID:", uid, GetVLineEnding(calendar), inner);
  });
}

std::optional<std::string> EventsOfPart(std::string_view calendar, EventPart part) {
  if (part.Holds == EventPart::Kind::All) return std::string(calendar);
  size_t moved = 0;
  bool found = false;
  std::string kept = EditVSectionBlocks(calendar, "VEVENT", [&](const VSectionText& event, std::string& whole) {
    // The count rises only at overriding events: with Moved = 1, the first override compares 0 and
    // is cleared, the second compares 1 and stays.
    const bool keep = OverridesOccurrence(event.Inner) ? part.Holds == EventPart::Kind::Moved && moved++ == part.Moved
                                                       : part.Holds == EventPart::Kind::Series;
    found |= keep;
    if (!keep) whole.clear();
  });
  // A text of overrides alone has no series to stand apart from: it goes whole.
  if (!found) return part.Holds == EventPart::Kind::Series ? std::optional<std::string>(calendar) : std::nullopt;
  return kept;
}

}  // namespace ombrelin
