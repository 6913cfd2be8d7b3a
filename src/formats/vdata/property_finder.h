// Reads properties straight from vCard and vCalendar text, without building a tree.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/vdata/content_lines.h"

namespace ombrelin {

/// The lines of one text, split once for any number of lookups. The text must outlive the finder.
///
/// Lines inside VALARM and VTIMEZONE blocks are never found, so that an event's DTSTART is not its zone's: to read
/// such a block, give its inner text (see FindVSection).
///
/// Names ignore case and a line's group. A plain name ("TEL") matches a line of that name; one that holds ":" or ";"
/// ("TEL;HOME:", "EMAIL;") matches a line that begins with it.
class VCALPropertyFinder {
 public:
  explicit VCALPropertyFinder(std::string_view text);

  /// The first line of that name, or null. It lives as long as the finder.
  const VContentLine* FindVCALProperty(std::string_view name) const;

  /// Every line of that name, in order.
  std::vector<const VContentLine*> FindVCALProperties(std::string_view name) const;

 private:
  std::vector<VContentLine> lines_;
};

/// The form in which GetVCALItem hands out a value.
enum class VCALValueForm {
  Decoded,       ///< The text after the colon; quoted-printable is decoded.
  EncodedWords,  ///< The same, but each ";"-separated piece of a quoted-printable value becomes an encoded word.
  WholeLine,     ///< Not split at the colon: "attributes:value", or the value of a line without attributes.
};

/// One property. In every form the value is unfolded and its escapes are resolved ("\n" gives CR LF).
struct VCALItem {
  std::string Value;
  std::string Attributes;  ///< Between the name's ";" and the value's colon.
};

/// The first property of that name; nothing when there is none.
std::optional<VCALItem> GetVCALItem(const VCALPropertyFinder& finder, std::string_view name,
                                    VCALValueForm form = VCALValueForm::Decoded);

/// Every property of that name, in order.
std::vector<VCALItem> GetVCALItems(const VCALPropertyFinder& finder, std::string_view name,
                                   VCALValueForm form = VCALValueForm::Decoded);

/// The decoded value of the first property of that name; empty when there is none.
std::string getVCALString(const VCALPropertyFinder& finder, std::string_view name);

/// The decoded values of every property of that name, in order.
std::vector<std::string> getVCALStrings(const VCALPropertyFinder& finder, std::string_view name);

/// Whether there is a property of that name.
bool HasVCALProperty(const VCALPropertyFinder& finder, std::string_view name);

/// Where GetVCALPropertyValue takes a value to begin.
enum class VCALColon { Last, First };

/// The text after the last or the first ":" of the first line of that name, with quoted-printable decoded and
/// escapes left as they are; nothing when there is no such line.
std::optional<std::string> GetVCALPropertyValue(const VCALPropertyFinder& finder, std::string_view name,
                                                VCALColon colon = VCALColon::Last);

// The same for a single lookup in a text.

std::optional<VCALItem> GetVCALItem(std::string_view text, std::string_view name,
                                    VCALValueForm form = VCALValueForm::Decoded);
std::string getVCALString(std::string_view text, std::string_view name);

/// Whether folded lines stay folded in a value that is read.
enum class VFolds { Remove, Keep };

/// The first property of that name as it is stored: quoted-printable and base64 stay encoded. When folds are removed
/// and a `version` is given, "\," becomes ","; so does "\\" become "\", except in the N, ADR and ORG of version 2.1.
/// Nothing when there is no such property.
std::optional<VCALItem> GetVPropFromData(std::string_view name, std::string_view text, VFolds folds = VFolds::Remove,
                                         double version = 0);

}  // namespace ombrelin
