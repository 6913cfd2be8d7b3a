// What a calendar-data or address-data element of a request asks of an item's text, and the text cut to it. The
// same for calendars and cards: blocks, the properties of each block, and which of them keep their values.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/xml_document.h"
#include "store/items/calendar/time_range_match.h"

namespace ombrelin {

/// One block and what of it is wanted.
struct PartSelection {
  std::string Name{};
  bool AllProps = true;
  bool AllComps = true;
  struct Property {
    std::string Name{};
    bool NoValue = false;  ///< the line without its value
  };
  std::vector<Property> Props{};
  std::vector<PartSelection> Comps{};
};

/// A calendar-data or address-data element of a request, read.
struct DataSelection {
  std::optional<PartSelection> Parts{};  ///< the outermost block's selection; nothing for the whole text
  std::optional<TimeRange> Expand{};
  std::optional<TimeRange> LimitRecurrenceSet{};
  std::optional<TimeRange> LimitFreeBusySet{};
};

/// Reads a calendar-data element (its comp, expand, limit-recurrence-set and limit-freebusy-set children) or an
/// address-data element (its prop and allprop children, of the VCARD block). An empty element asks for the whole
/// text. Nothing when the element is not one that can be answered: a time range without both ends or with a time that
/// is none, or a child of its namespace that it may not hold.
std::optional<DataSelection> ReadCalendarDataSelection(XmlNode calendar_data);
std::optional<DataSelection> ReadAddressDataSelection(XmlNode address_data);

/// The text with only the selected blocks and properties, in their order. An empty block of the selection ("<comp
/// name="VTIMEZONE"/>") stands for all of that block. Property names ignore case and a card's groups.
std::string SelectParts(std::string_view text, const PartSelection& selection);

}  // namespace ombrelin
