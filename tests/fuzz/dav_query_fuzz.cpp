// A report's filter and data selection, read from a client's XML and applied to calendar and card text: the first
// line of the input is the XML, the rest the object.
#include <cstdint>

#include "foundation/strings.h"
#include "foundation/xml_document.h"
#include "protocols/dav/framework/data_selection.h"
#include "protocols/dav/framework/query_filter.h"
#include "store/items/calendar/calendar_expansion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ombrelin;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // Without a line break the whole input is the XML and the object is empty, so the filters also
  // run on empty text.
  const size_t end = input.find('\n');
  const std::string_view xml = input.substr(0, end);
  const std::string_view object = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
  const auto document = XmlDocument::Parse(xml);
  if (!document) return 0;
  const XmlNode root = document->Root();
  const TQ_VCAL_TZ zone;
  const FilterSubject subject(object, zone, "ITEM.CAL");
  DAVQUERY calendar;
  // The parse functions return a false value on success, so the query is applied only when it was
  // read without an error. The card query is tried on the same root whatever happened here.
  if (!DAVQuery_Parse(root, calendar)) {
    subject.PassesCalendarQuery(calendar);
    DAVQuery_RequiredComponent(calendar);
  }
  CardQuery card;
  if (!CardQuery_Parse(root, card)) subject.PassesCardQuery(card);
  // Both readers get the same root, and either may find nothing. The parts of a selection are
  // optional and independent, so one input can run several of the steps below, each on the
  // original object and not on the result of the step before.
  for (const auto& selection : {ReadCalendarDataSelection(root), ReadAddressDataSelection(root)}) {
    if (!selection) continue;
    if (selection->Parts) SelectParts(object, *selection->Parts);
    if (selection->Expand) ExpandCalendar(std::string(object), "VEVENT", *selection->Expand, zone);
    if (selection->LimitRecurrenceSet)
      LimitRecurrenceSet(std::string(object), "VTODO", *selection->LimitRecurrenceSet, zone);
    if (selection->LimitFreeBusySet) LimitFreeBusySet(object, *selection->LimitFreeBusySet);
  }
  return 0;
}
