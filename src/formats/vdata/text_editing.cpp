/*
 * Edits calendar and card text by byte position, without building a tree. The functions that take
 * a string reference find a line or block and change that string in place; the two EditV functions
 * build a new text from the unchanged stretches and the edited blocks. Found lines and blocks
 * refer to the text as it was searched, so positions are used before an edit shifts them.
 */
#include "formats/vdata/text_editing.h"

#include "formats/vdata/property_finder.h"
#include "foundation/strings.h"

namespace ombrelin {

bool RemoveVPropLine(std::string& text, std::string_view name) {
  const VCALPropertyFinder finder(text);
  const VContentLine* line = finder.FindVCALProperty(name);
  if (!line) return false;
  text.erase(line->Begin, line->End - line->Begin);
  return true;
}

// From the last line up, so that the places of those before it hold.
void RemoveVPropLines(std::string& text, std::string_view name) {
  const VCALPropertyFinder finder(text);
  const std::vector<const VContentLine*> lines = finder.FindVCALProperties(name);
  for (auto line = lines.rbegin(); line != lines.rend(); ++line)
    text.erase((*line)->Begin, (*line)->End - (*line)->Begin);
}

bool RemoveVSection(std::string& text, std::string_view name) {
  const auto section = FindVSection(text, name);
  if (!section) return false;
  text.erase(section->Begin, section->End - section->Begin);
  return true;
}

bool InsertVCALLineBefore(std::string& text, std::string_view line, std::string_view marker) {
  for (const VContentLine& candidate : SplitVContentLines(text)) {
    if (!StartsWithNoCase(candidate.Text, marker)) continue;
    // The loop must end after the insertion, since the remaining lines refer to the text as it was
    // before.
    text.insert(candidate.Begin, Concat(line, GetVLineEnding(text)));
    return true;
  }
  return false;
}

bool ReplaceVCALPropertyValue(std::string& text, std::string_view name, std::string_view new_value) {
  const VCALPropertyFinder finder(text);
  const VContentLine* line = finder.FindVCALProperty(name);
  // An equal value counts as no change, so true means that the text is different now.
  if (!line || line->Value == new_value) return false;
  // The 1 skips the colon. Name and parameters stay, so the new value has to suit an encoding they
  // declare.
  text.replace(line->Begin + line->NamePart().size() + 1, line->Value.size(), new_value);
  return true;
}

std::string EditVSections(std::string_view text, std::string_view name,
                          const std::function<void(std::string& inner)>& edit) {
  return EditVSectionBlocks(text, name, [&](const VSectionText& section, std::string& whole) {
    std::string inner(section.Inner);
    edit(inner);
    // Inner and Whole are views of the same text, so the distance between their starts is also the
    // place of the inner text in the copy. BEGIN and END lines stay untouched.
    whole.replace(static_cast<size_t>(section.Inner.data() - section.Whole.data()), section.Inner.size(), inner);
  });
}

std::string EditVSectionBlocks(std::string_view text, std::string_view name,
                               const std::function<void(const VSectionText& block, std::string& whole)>& edit) {
  std::string edited;
  size_t copied = 0;
  for (const VSectionText& section : FindVSections(text, name)) {
    std::string whole(section.Whole);
    edit(section, whole);
    edited.append(text.substr(copied, section.Begin - copied)).append(whole);
    // Continues after the block's old end, whatever length the edited block has.
    copied = section.End;
  }
  return edited.append(text.substr(copied));
}

}  // namespace ombrelin
