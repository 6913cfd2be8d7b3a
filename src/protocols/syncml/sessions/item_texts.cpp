/*
 * Shapes a stored contact, event or task for one device in stages, each working on the text that
 * the one before returned. FormatVCard, FormatVCalendar and FormatVTODO bring the text to the
 * wanted version, mend details such as phone labels or line breaks in a description, and end in
 * FormatVData, which drops what the device's capability refuses. The SIF types leave that path
 * before FormatVData and go to writers of their own. An empty optional from a stage ends the work,
 * so it must be tested before the text is used. No state is kept between calls.
 */
#include "protocols/syncml/sessions/item_texts.h"

#include <cstdlib>

#include "formats/mime/header_values.h"
#include "formats/vdata/calendar_context.h"
#include "formats/vdata/calendar_versions.h"
#include "formats/vdata/content_lines.h"
#include "formats/vdata/property_encoding.h"
#include "formats/vdata/property_finder.h"
#include "formats/vdata/reformat.h"
#include "formats/vdata/vdata_reader.h"
#include "foundation/debug_log.h"
#include "foundation/quoted_printable.h"
#include "foundation/strings.h"
#include "platform/ascii.h"
#include "protocols/syncml/sessions/device_data.h"
#include "protocols/syncml/sessions/device_info.h"
#include "protocols/syncml/stores/sif_forms.h"

namespace ombrelin {
namespace {

constexpr int kProgressLogLevel = 3;
constexpr int kTextLogLevel = 10;

void LogTexts(std::string_view before_line, std::string_view before, std::string_view after_line,
              std::string_view after) {
  DebugLogByLevel(kTextLogLevel, "%s%s\n", before_line, before);
  DebugLogByLevel(kTextLogLevel, "%s%s\n", after_line, after);
}

/// Runs one of the calendar converters, logging both texts.
std::optional<std::string> Converted(std::optional<std::string> (*convert)(std::string_view), std::string_view text,
                                     std::string_view before_line, std::string_view after_line) {
  // Only a successful conversion is logged; a failed one goes back as an empty optional for the
  // caller to pass on.
  std::optional<std::string> converted = convert(text);
  if (converted) LogTexts(before_line, text, after_line, *converted);
  return converted;
}

/// The version that a client asked for, or the text unchanged when it asked for none.
std::optional<std::string> CalendarInVersion(std::string_view text, std::string_view version, bool task) {
  const auto to_version1 = task ? ConvertVTODOToVersion1 : ConvertVCalendarToVersion1;
  // No version returns a plain copy, while any string other than "1.0" and "2.0" falls through to
  // the last line and is converted to 1.0.
  if (version.empty()) return std::string(text);
  if (version == "1.0") {
    return Converted(to_version1, text, "Formatting the following VCALENDAR: ", "Version 1.0 VCALENDAR: ");
  }
  // An event has its recurrence rule rewritten first, then its alarm, and only then its version; a
  // task skips the first two steps.
  if (version == "2.0") {
    // A text that a 1.0 device wrote keeps its 1.0 rule and alarm, which a 2.0 device cannot read.
    const std::string upgraded = task ? std::string(text) : ConvertVCalendarAlarm(ConvertVCalendarRRule(text));
    return Converted(task ? ConvertVTODOToVersion2 : ConvertVCalendarToVersion2, upgraded,
                     "Formatting the following VCALENDAR: ", "Version 2.0 VCALENDAR: ");
  }
  return Converted(to_version1, text, "Formatting VCALENDAR to version 1.0: ", "Version 1.0 VCALENDAR: ");
}

/// A description's continuation and break marks, as the stored text writes them.
struct DescriptionMarks {
  // A break to keep: one of the longer marks, a lone line feed, or empty when the value has no
  // line feed.
  std::string Paragraph;
  // A break to remove when unfolding; empty when there is no continuation line.
  std::string Fold;
};

// For "ab\r\n cd" the fold is CRLF and a blank, and the paragraph falls back to a lone line feed.
// For "ab\n\r\n cd" the paragraph is the longer mark, LF, CRLF and a blank, and the fold is again
// CRLF and a blank.
std::optional<DescriptionMarks> MarksOf(std::string_view raw) {
  // One continuation character is assumed for the whole value: a single line feed followed by a
  // tab settles it as a tab.
  const std::string_view continuation = Contains(raw, "\n\t") ? "\t" : " ";
  DescriptionMarks marks;
  for (const std::string& paragraph : {Concat("\n\r\n", continuation), Concat("\n\n", continuation)}) {
    if (Contains(raw, paragraph)) {
      marks.Paragraph = paragraph;
      break;
    }
  }
  // The LF form is also found inside the CRLF form, so CRLF has to be tried first; otherwise
  // removing the fold would leave its CR behind.
  for (const std::string& fold : {Concat("\r\n", continuation), Concat("\n", continuation)}) {
    if (Contains(raw, fold)) {
      marks.Fold = fold;
      break;
    }
  }
  // A fold contains a line feed itself, so this fallback also applies to a value that is merely
  // folded. Both marks are empty only when there is no line feed at all.
  if (marks.Paragraph.empty()) marks.Paragraph = Contains(raw, "\n") ? "\n" : "";
  if (marks.Paragraph.empty() && marks.Fold.empty()) return std::nullopt;
  return marks;
}

}  // namespace

std::string VCard_DuplicateEmailAddress(std::string_view vcard) {
  const std::string_view line_ending = GetVLineEnding(vcard);
  const VCALPropertyFinder finder(vcard);
  // The preferred address first: it is the one that the conversion to 2.1 takes away.
  auto address = GetVCALPropertyValue(finder, "EMAIL;PREF;");
  if (!address) address = GetVCALPropertyValue(finder, "EMAIL;");
  // A card that already has such a line comes back unchanged, so running this twice adds one copy
  // only. No address, or no END:VCARD below, also leaves the card as it is.
  if (!address || stristr(vcard, "EMAIL;INTERNET:") != npos) return std::string(vcard);
  const size_t end = stristr(vcard, "END:VCARD");
  if (end == npos) return std::string(vcard);
  std::string copy(vcard);
  // Inserting at END:VCARD keeps the copy inside the card, and StripLineBreaks keeps a folded
  // address on one line.
  copy.insert(end, Concat("EMAIL;INTERNET:", StripLineBreaks(*address), line_ending));
  return copy;
}

// Returns only the VCARD section, without any text around it, and nothing when there is no such
// section.
std::optional<std::string> ConvertVCardToVersion21(std::string_view vcard) {
  DebugMessageByLevel(kProgressLogLevel, "Converting VCARD to version 2.1 ...\n");
  // Some phones write a blank after the colon of BEGIN and END.
  const std::string spelled =
      ReplaceMultipleStrings(vcard, {{"BEGIN: VCARD", "BEGIN:VCARD"}, {"END: VCARD", "END:VCARD"}});
  const auto card = FindVSection(spelled, "VCARD");
  if (!card) return std::nullopt;
  std::string text(card->Whole);

  // Overwrites the version that the card carries; a card without one gets none added.
  if (const auto version = GetVCALItem(card->Inner, "VERSION")) {
    text = StringReplaceAll(text, Concat("VERSION:", version->Value), "VERSION:2.1");
  }
  // Begin and End are offsets into `text`, so the lines to keep are gathered apart and `text` is
  // replaced only after the walk.
  std::string kept;
  for (const VContentLine& line : SplitVContentLines(text)) {
    if (!StartsWithNoCase(line.Text, "EMAIL;PREF;")) kept += text.substr(line.Begin, line.End - line.Begin);
  }
  text = std::move(kept);
  // Cuts the time from the birthday: in "BDAY:19800517T000000Z" the T is at 8 in the value, so the
  // erase leaves "BDAY:19800517". Without a line break after it, line_end is npos, and substr and
  // erase both stop at the end of the text.
  if (const size_t birthday = stristr(text, "BDAY:"); birthday != npos) {
    const size_t value = birthday + 5;
    const size_t line_end = text.find_first_of("\r\n", value);
    const size_t time = stristr(std::string_view(text).substr(value, line_end - value), "T");
    if (time != npos) text.erase(value + time, line_end - value - time);
  }
  DebugMessageByLevel(kProgressLogLevel, "Finished converting VCARD to version 2.1\n");
  return text;
}

// Edits the text in place. False means that the text is untouched, so callers can go on with it
// either way; true does not promise a change, as an encoded description with an empty value gives
// it too.
bool VCalendar_QPEncodeLineBreaks(std::string& vcalendar) {
  if (stristr(vcalendar, "DESCRIPTION;ENCODING=QUOTED-PRINTABLE") != npos) {
    const auto value = RFC822_GetHeaderValueFromBuffer(vcalendar, "DESCRIPTION;ENCODING=QUOTED-PRINTABLE");
    if (!value) return true;
    // Without a colon, find gives npos and adding 1 wraps it to 0, so the whole value is taken.
    const std::string value_text = value->Value.substr(value->Value.find(':') + 1);
    if (value_text.empty()) return true;
    // The value is already encoded, so only its line feeds are replaced; encoding it again would
    // turn each "=" into "=3D".
    vcalendar = StringReplaceAll(vcalendar, value_text, StringReplaceAll(value_text, "\n", "=0D=0A"));
    return true;
  }
  const VCALPropertyFinder finder(vcalendar);
  const VContentLine* line = finder.FindVCALProperty("DESCRIPTION:");
  if (!line || line->Value.empty()) return false;
  // The raw value, from after the colon to the end of the property, continuation lines and all.
  std::string_view raw = std::string_view(vcalendar).substr(line->Begin, line->End - line->Begin);
  // 12 is the length of "DESCRIPTION:". `raw` is a view into `vcalendar`, which therefore must not
  // change before the last use of `raw`.
  raw.remove_prefix(stristr(raw, "DESCRIPTION:") + 12);
  while (raw.ends_with('\n') || raw.ends_with('\r')) raw.remove_suffix(1);
  if (stristr(vcalendar, raw) == npos) return true;

  const auto marks = MarksOf(raw);
  if (!marks) return false;
  // A fold goes before a lone line feed becomes a line break, or its CR would be left behind.
  const bool lone_line_feed = marks->Paragraph == "\n";
  std::string plain(raw);
  // The paragraph mark ends in the fold mark and has to go first: "ab\n\r\n cd" becomes "ab\r\ncd"
  // here, while removing the fold first would leave "ab\ncd", where the paragraph mark no longer
  // matches.
  if (!lone_line_feed && !marks->Paragraph.empty()) plain = StringReplaceAll(plain, marks->Paragraph, "\r\n");
  if (!marks->Fold.empty()) plain = StringReplaceAll(plain, marks->Fold, "");
  // CRLF is reduced to LF before LF becomes CRLF, or an existing CRLF would end up with two CRs.
  if (lone_line_feed) plain = StringReplaceAll(StringReplaceAll(plain, "\r\n", "\n"), "\n", "\r\n");
  const std::string encoded = Encode_QuotedPrintable(plain, {.EncodeLineBreaks = true});
  vcalendar = StringReplaceAll(StringReplaceAll(vcalendar, raw, encoded),
                               "DESCRIPTION:", "DESCRIPTION;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:");
  return true;
}

std::optional<std::string> FormatVData(std::string_view text, std::string_view content_type, std::string_view version,
                                       const DeviceIdentity& device) {
  DebugLogByLevel(kTextLogLevel, "Formatting the following VData:%s\n", text);
  VDataReader reader;
  if (!reader.LoadFromBuffer(text)) return std::nullopt;
  const bool is_calendar = stristr(text, "BEGIN:VCALENDAR") != npos;

  DevInfCap capability(device.DeviceId);
  // Without device information, or without a capability for the type, nothing is refused, but the
  // text is still re-encoded below.
  const bool filtering =
      capability.BindDevInf(DeviceDataMgr().GetDevInfoAsXML(device)) && capability.BindCTCap(content_type, version);
  TQ_VCAL_TYPE zones{.Text = std::string(text)};
  bool convert_times = false;
  // A device that refuses VTIMEZONE would get times naming a zone that it never receives. The
  // zones are read before the loop, from a copy of the text, because the loop disables the
  // VTIMEZONE section.
  if (filtering && is_calendar && !capability.CTCapPropValueExists("BEGIN", "", "VTIMEZONE", version)) {
    VCalendar_ParseTimeZoneInformation(zones);
    convert_times = VCalendar_HasTimeZoneInformation(zones);
  }

  for (VDataElement* element : reader.GenerateElementTable()) {
    VDataProperty* property = element->AsProperty();
    // A section is judged as a BEGIN property with the section's name as its value. The answer is
    // taken before the TZID step, so a property is judged by the attributes and value it was
    // stored with.
    const bool allowed = property ? capability.CTCapPropValueExists(property->GetName(), property->GetAttributes(),
                                                                    property->GetDecodedValue(), version)
                                  : capability.CTCapPropValueExists("BEGIN", "", element->GetName(), version);
    // TZID has to go because the section it names is left out; the property's other attributes are
    // cleared with it.
    if (property && convert_times && ContainsNoCase(property->GetAttributes(), "TZID=")) {
      property->SetAttributes({});
      property->SetValue(VCAL_ApplyTimeZoneSection(zones.TZ, property->GetValue()));
    }
    if (filtering && !allowed) {
      element->SetEnabled(false);
      continue;
    }
    if (!property) continue;
    ReformatProperty(*property, VEncoding::QuotedPrintable, "UTF-8", 0, kMaxVLineWidth);
    if (property->GetValue().empty()) property->SetEnabled(false);
  }
  // The form written here is fixed; `version` steers only the capability lookups above.
  std::string formatted = reader.Serialize(2.1);
  DebugMessageByLevel(kTextLogLevel, "Finished formatting VData!\n");
  return formatted;
}

std::optional<std::string> FormatVCard(std::string_view vcard, const DeviceIdentity& device,
                                       std::string_view content_type, std::string_view version) {
  if (vcard.empty()) return std::nullopt;
  // Both label fixes run for every version, even an empty one, so "TEL;CELL;VOICE:" is sent as
  // "TEL;CELL:" in any case.
  std::string text = StringReplaceAll(vcard, "TEL;CELL;VOICE", "TEL;CELL", Case::Insensitive);
  text = StringReplaceAll(text, "TEL;PAGER;VOICE", "TEL;PAGER", Case::Insensitive);
  if (version == "3.0") {
    std::string reformatted = ReformatVData(text, 3.0);
    LogTexts("Formatting VCARD to version 3.0: ", text, "Version 3.0 VCARD: ", reformatted);
    text = std::move(reformatted);
  } else if (!version.empty()) {
    // The copy stands in for the preferred line that the conversion drops; elsewhere it would double an address.
    auto converted = ConvertVCardToVersion21(VCard_DuplicateEmailAddress(text));
    if (!converted) return std::nullopt;
    LogTexts("Formatting the following VCARD: ", text, "Version 2.1 VCARD: ", *converted);
    text = std::move(*converted);
  }
  return FormatVData(text, content_type, version, device);
}

std::optional<std::string> FormatVCalendar(std::string_view vcalendar, const DeviceIdentity& device,
                                           std::string_view content_type, std::string_view version, EventPart part) {
  if (vcalendar.empty()) return std::nullopt;
  const bool sif = EqualsNoCase(content_type, "text/x-s4j-sife");
  // The SIF item of the series already carries everything, so a moved instance has no item of its
  // own to send.
  if (sif && part.Holds == EventPart::Kind::Moved) return std::nullopt;
  auto text = CalendarInVersion(vcalendar, version, /*task=*/false);
  if (text && !sif) text = EventsOfPart(*text, part);
  if (!text) return std::nullopt;
  *text = StringReplaceAll(*text, "\\,", ",");
  VCalendar_QPEncodeLineBreaks(*text);
  // A SIF event returns here, so the device's capability list does not filter it.
  if (sif) return FormatVCalendarToFunambol(*text, version, device.DeviceId);
  return FormatVData(*text, content_type, version, device);
}

// Runs the stages of an event without the choice of a part and without turning "\," into a plain
// comma.
std::optional<std::string> FormatVTODO(std::string_view vcalendar, const DeviceIdentity& device,
                                       std::string_view content_type, std::string_view version) {
  if (vcalendar.empty()) return std::nullopt;
  auto text = CalendarInVersion(vcalendar, version, /*task=*/true);
  if (!text) return std::nullopt;
  VCalendar_QPEncodeLineBreaks(*text);
  if (EqualsNoCase(content_type, "text/x-s4j-sift")) return FormatVTODOToFunambol(*text, version, device.DeviceId);
  return FormatVData(*text, content_type, version, device);
}

}  // namespace ombrelin
