// Edits vCard and vCalendar text in place, leaving every other byte as it is. Property names match as in
// VCALPropertyFinder: at line starts, outside alarms and time zones.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "formats/vdata/content_lines.h"

namespace ombrelin {

/// Removes the first line of that name with its continuation lines; false when there is none.
bool RemoveVPropLine(std::string& text, std::string_view name);

/// Removes every line of that name with its continuation lines.
void RemoveVPropLines(std::string& text, std::string_view name);

/// Removes the first block of that name; false when there is no complete one.
bool RemoveVSection(std::string& text, std::string_view name);

/// Inserts `line` and a line ending before the first line that begins with `marker` (any case), such as
/// "END:VEVENT"; false when there is none.
bool InsertVCALLineBefore(std::string& text, std::string_view line, std::string_view marker);

/// Gives the first line of that name a new value, written as it is; false when there is no such line or it already
/// has that value.
bool ReplaceVCALPropertyValue(std::string& text, std::string_view name, std::string_view new_value);

/// The text with the inner text of every block of that name passed through `edit`.
std::string EditVSections(std::string_view text, std::string_view name,
                          const std::function<void(std::string& inner)>& edit);

/// The same with each whole block, BEGIN and END lines too, which `edit` is given with the block as the text has it.
std::string EditVSectionBlocks(std::string_view text, std::string_view name,
                               const std::function<void(const VSectionText& block, std::string& whole)>& edit);

}  // namespace ombrelin
