// Everything that works on vCard and vCalendar text directly: the finder, zones and the converters.
#include <cstdint>

#include "formats/vdata/calendar_context.h"
#include "formats/vdata/calendar_versions.h"
#include "formats/vdata/contact_group_text.h"
#include "formats/vdata/property_finder.h"
#include "formats/vdata/seven_bit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ombrelin;
  // The view carries its length because the input has no closing zero byte; code that ran on to
  // look for one would leave the buffer.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const VCALPropertyFinder finder(text);
  GetVCALItems(finder, "SUMMARY", VCALValueForm::EncodedWords);
  GetVCALPropertyValue(finder, "EMAIL;");
  GetVPropFromData("PHOTO", text, VFolds::Remove, 3.0);
  ParseGroupData(text);

  // The zone steps share this context and depend on their order: context.TZ is used only after the
  // parse, first set against DTSTART and then written out as a zone.
  TQ_VCAL_TYPE context{.Text = std::string(text)};
  VCalendar_FindFirst(context, "VEVENT");
  VCalendar_ParseTimeZoneInformation(context);
  VCAL_ApplyTimeZoneSection(context.TZ, getVCALString(finder, "DTSTART"));
  VCalendar_BuildVTimeZone(context.TZ);

  ConvertVCalendarToVersion1(text);
  ConvertVTODOToVersion1(text);
  // The alarm converter gets the recurrence converter's output, so it has to cope with converted
  // text as well as raw input.
  ConvertVCalendarAlarm(ConvertVCalendarRRule(text));
  Convert7BitVCalendarToUTF8(ConvertUTF8VCalendarTo7Bit(text));
  return 0;
}
