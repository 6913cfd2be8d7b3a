/*
 * Turns the request's XML into a DataSelection and cuts an item's text to the blocks and
 * properties it names. The two readers share ReadProperty, and each refuses the whole element at
 * the first child it can't read. SelectParts then walks the content lines once, with a stack that
 * holds one level for each open block. The time ranges are only read here; SelectParts doesn't
 * apply them.
 */
#include "protocols/dav/framework/data_selection.h"

#include <algorithm>

#include "formats/vdata/content_lines.h"
#include "foundation/dates.h"
#include "foundation/strings.h"
#include "protocols/dav/properties/dav_namespaces.h"
#include "store/items/contacts/vcard_fields.h"

namespace ombrelin {
namespace {

// Compares the resolved namespace, so the prefix that a client picks doesn't matter.
bool IsElement(XmlNode node, std::string_view namespace_uri, std::string_view name) {
  return node.LocalName() == name && ResolvePrefixToNamespace(node) == namespace_uri;
}

/// Both ends of a range, which expand and the limits need.
std::optional<TimeRange> ReadRange(XmlNode node) {
  const auto start = node.Attribute("start");
  const auto end = node.Attribute("end");
  if (!start || !end) return std::nullopt;
  TimeRange range{.Start = ConvertVCALTimetoFILETIME(Trim(*start)), .End = ConvertVCALTimetoFILETIME(Trim(*end))};
  // One unreadable time refuses the range, which in turn refuses the whole element.
  if (!range.Start || !range.End) return std::nullopt;
  return range;
}

std::optional<PartSelection::Property> ReadProperty(XmlNode node) {
  const auto name = node.Attribute("name");
  if (!name || Trim(*name).empty()) return std::nullopt;
  return PartSelection::Property{.Name = std::string(Trim(*name)),
                                 .NoValue = EqualsNoCase(node.Attribute("novalue").value_or("no"), "yes")};
}

// Calls itself for nested blocks; a fault at any depth comes back as nothing, so no partly read
// selection gets out.
std::optional<PartSelection> ReadComp(XmlNode comp, std::string_view namespace_uri) {
  const auto name = comp.Attribute("name");
  if (!name || Trim(*name).empty()) return std::nullopt;
  PartSelection selection{.Name = std::string(Trim(*name))};
  if (!comp.FirstChild()) return selection;
  // Any child turns the defaults off, and only allprop and allcomp turn them on again. A VEVENT
  // with just a SUMMARY prop thus loses its other properties and its nested blocks, while an empty
  // VEVENT keeps everything.
  selection.AllProps = selection.AllComps = false;
  for (XmlNode child = comp.FirstChild(); child; child = child.NextSibling()) {
    if (IsElement(child, namespace_uri, "allprop")) {
      selection.AllProps = true;
    } else if (IsElement(child, namespace_uri, "allcomp")) {
      selection.AllComps = true;
    } else if (IsElement(child, namespace_uri, "prop")) {
      auto property = ReadProperty(child);
      if (!property) return std::nullopt;
      selection.Props.push_back(*std::move(property));
    } else if (IsElement(child, namespace_uri, "comp")) {
      auto nested = ReadComp(child, namespace_uri);
      if (!nested) return std::nullopt;
      selection.Comps.push_back(*std::move(nested));
    } else {
      return std::nullopt;
    }
  }
  return selection;
}

/// One open block of the text: whether it is written, and what of it.
struct Level {
  // Points into the selection tree, which must stay unmoved while the level is open.
  const PartSelection* Selection = nullptr;  ///< null: everything below is written
  bool Written = false;
};

}  // namespace

std::optional<DataSelection> ReadCalendarDataSelection(XmlNode calendar_data) {
  DataSelection selection;
  for (XmlNode child = calendar_data.FirstChild(); child; child = child.NextSibling()) {
    std::optional<TimeRange>* range = nullptr;
    if (IsElement(child, kCalDAVNamespace, "comp")) {
      // Parts holds a single outermost block, so a second comp is refused.
      if (selection.Parts) return std::nullopt;
      selection.Parts = ReadComp(child, kCalDAVNamespace);
      if (!selection.Parts) return std::nullopt;
      continue;
    }
    if (IsElement(child, kCalDAVNamespace, "expand")) {
      range = &selection.Expand;
    } else if (IsElement(child, kCalDAVNamespace, "limit-recurrence-set")) {
      range = &selection.LimitRecurrenceSet;
    } else if (IsElement(child, kCalDAVNamespace, "limit-freebusy-set")) {
      range = &selection.LimitFreeBusySet;
    } else {
      return std::nullopt;
    }
    *range = ReadRange(child);
    if (!*range) return std::nullopt;
  }
  // Expand and limit-recurrence-set exclude each other; limit-freebusy-set may go with either.
  if (selection.Expand && selection.LimitRecurrenceSet) return std::nullopt;
  return selection;
}

std::optional<DataSelection> ReadAddressDataSelection(XmlNode address_data) {
  DataSelection selection;
  // AllComps stays true, so blocks nested in a card are kept whole.
  PartSelection card{.Name = "VCARD", .AllProps = false};
  for (XmlNode child = address_data.FirstChild(); child; child = child.NextSibling()) {
    if (IsElement(child, kCardDAVNamespace, "allprop")) {
      card.AllProps = true;
    } else if (IsElement(child, kCardDAVNamespace, "prop")) {
      auto property = ReadProperty(child);
      if (!property) return std::nullopt;
      card.Props.push_back(*std::move(property));
    } else {
      return std::nullopt;
    }
  }
  // With allprop, or without children, Parts stays empty and means the whole text; allprop
  // therefore outweighs any prop beside it.
  if (!card.AllProps && address_data.FirstChild()) selection.Parts = std::move(card);
  return selection;
}

// Example: VCALENDAR with the prop VERSION and an empty comp VEVENT. BEGIN:VCALENDAR and VERSION
// are written, PRODID is dropped, a VTIMEZONE is skipped to its END, and each VEVENT is copied
// whole.
std::string SelectParts(std::string_view text, const PartSelection& selection) {
  // An outer level around the text puts the outermost block through the same test as nested ones.
  // It selects no properties, so lines outside every block are dropped.
  const PartSelection frame{.AllProps = false, .AllComps = false, .Comps = {selection}};
  std::vector<Level> open{{.Selection = &frame, .Written = true}};
  std::string selected;
  for (const VContentLine& line : SplitVContentLines(text)) {
    const std::string_view whole = text.substr(line.Begin, line.End - line.Begin);
    // Refers into the stack, so it must not be used after the push or pop below.
    const Level& level = open.back();
    if (EqualsNoCase(line.Name, "BEGIN") && line.HasColon) {
      const std::string_view name = Trim(line.Value);
      Level nested;
      if (level.Written && !level.Selection) {
        nested.Written = true;
      } else if (level.Written) {
        const auto& comps = level.Selection->Comps;
        const auto chosen =
            std::ranges::find_if(comps, [&](const PartSelection& comp) { return EqualsNoCase(comp.Name, name); });
        // A comp named in the selection goes before AllComps, so its own limits hold even where
        // all blocks are wanted.
        if (chosen != comps.end()) {
          nested.Selection = chosen->AllProps && chosen->AllComps ? nullptr : &*chosen;
          nested.Written = true;
        } else if (level.Selection->AllComps) {
          nested.Written = true;
        }
      }
      if (nested.Written) selected += whole;
      // Unwritten blocks are pushed too, so that their END closes the right level and everything
      // inside them stays out.
      open.push_back(nested);
      continue;
    }
    // The outer level is never popped. An END with no open block falls through and is dropped
    // there as an unselected property.
    if (EqualsNoCase(line.Name, "END") && line.HasColon && open.size() > 1) {
      if (level.Written) selected += whole;
      open.pop_back();
      continue;
    }
    if (!level.Written) continue;
    if (!level.Selection || level.Selection->AllProps) {
      selected += whole;
      continue;
    }
    const std::string_view name = GetVCardLineName(line);
    const auto& props = level.Selection->Props;
    const auto asked = std::ranges::find_if(props, [&](const auto& prop) { return EqualsNoCase(prop.Name, name); });
    if (asked == props.end()) continue;
    if (asked->NoValue) {
      // Keeps the line's own kind of ending, CRLF or LF.
      selected += Concat(line.NamePart(), ":", whole.ends_with("\r\n") ? "\r\n" : "\n");
    } else {
      selected += whole;
    }
  }
  return selected;
}

}  // namespace ombrelin
