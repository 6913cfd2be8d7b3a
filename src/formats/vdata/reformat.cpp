/*
 * Rewrites a parsed vCard or vCalendar tree property by property for a target version.
 * ReformatVData loads the text, lets TreeReformatter walk it once and serialises the result;
 * ReformatVDataTree does the walk alone. The walk carries state forward: the section names set the
 * kind of object, and VERSION sets the source version, on which the treatment of later properties
 * depends. A missing UID is added only after the walk, when it is known that none was seen.
 */
#include "formats/vdata/reformat.h"

#include <algorithm>

#include "formats/vdata/property_encoding.h"
#include "formats/vdata/vcard_versions.h"
#include "foundation/printf.h"
#include "foundation/strings.h"

namespace ombrelin {
namespace {

constexpr size_t kTaskLineWidth = 74;
constexpr double kIndentingVersion = 3.0;

enum class ObjectKind { Unknown, Card, Calendar, Task };

/// Takes out of a rule the parts that stand for "none", and mends a position that was written as unsigned.
std::string WithoutEmptyCounts(std::string_view rule) {
  // 65535 is -1 in 16 unsigned bits, so "BYDAY=65535SU" becomes "BYDAY=-1SU".
  auto parts = SplitDelimitedString(rule, ';');
  std::erase_if(parts, [](std::string_view part) { return EqualsAnyNoCase(part, {"COUNT=0", "BYSETPOS=0"}); });
  return StringReplaceAll(stringVectorJoin(parts, ";"), "BYDAY=65535", "BYDAY=-1", Case::Insensitive);
}

/// A rule may not have both ends, and the far future means that it has none.
std::string WithOneEnd(std::string_view rule) {
  auto parts = SplitDelimitedString(rule, ';');
  // Looked up before anything is erased. "COUNT=3;UNTIL=20240101" keeps only the count, while an
  // UNTIL in the years 4500 or 4501 goes even without one.
  const bool has_count = std::ranges::any_of(parts, [](auto part) { return StartsWithNoCase(part, "COUNT="); });
  std::erase_if(parts, [has_count](std::string_view part) {
    if (has_count && StartsWithNoCase(part, "UNTIL=")) return true;
    return StartsWithNoCase(part, "UNTIL=4500") || StartsWithNoCase(part, "UNTIL=4501") ||
           EqualsNoCase(part, "BYMONTHDAY=0");
  });
  return stringVectorJoin(parts, ";");
}

// "20240504T100000-0500" becomes "20240504T100000". A time without a sign, or shorter than the
// date, comes back whole, and a final "Z" stays.
std::string WithoutOffset(const std::string& time) {
  constexpr size_t kDateLength = 8;  // the dashes of "yyyy-mm-dd" lie before this
  return time.substr(0, time.find_first_of("+-", kDateLength));
}

/// One walk over a tree, in the order of its text.
class TreeReformatter {
 public:
  // The UID loses its line breaks here, so that it cannot spill into further lines of the object.
  TreeReformatter(VDataSection& root, double target_version, std::string_view uid)
      : root_(root), target_version_(target_version), uid_(StripLineBreaks(uid)) {}

  void Run() {
    VisitSection(root_);
    if (uid_seen_ || uid_.empty()) return;
    const bool in_component = kind_ == ObjectKind::Calendar || kind_ == ObjectKind::Task;
    // kind_ is not reset when a section ends, so after the walk it still tells a task from an
    // event and with that the component that gets the UID.
    root_.SetPropertyValue(!in_component ? "UID" : kind_ == ObjectKind::Task ? "VTODO.UID" : "VEVENT.UID", uid_);
  }

 private:
  void VisitSection(VDataSection& section) {
    if (EqualsNoCase(section.GetName(), "VCARD")) {
      kind_ = ObjectKind::Card;
      // Holds until VERSION is read, so that properties ahead of it are upgraded too; Upgrade
      // clears it if the source is not 2.1.
      upgrading_ = target_version_ >= 3.0;
    } else if (EqualsNoCase(section.GetName(), "VCALENDAR")) {
      kind_ = ObjectKind::Calendar;
    } else if (EqualsNoCase(section.GetName(), "VTODO")) {
      kind_ = ObjectKind::Task;
    }

    // Local to the section, so each component keeps its own first DTSTAMP and only repeats within
    // it are switched off.
    bool stamped = false;
    const size_t count = section.Children().size();  // what the walk adds is not visited
    for (size_t index = 0; index < count; ++index) {
      VDataElement& child = *section.Children()[index];
      VDataProperty* property = child.AsProperty();
      if (!property) {
        VisitSection(static_cast<VDataSection&>(child));
        continue;
      }
      const std::string name = ToUpper(property->GetName());
      if (kind_ != ObjectKind::Card && name == "DTSTAMP" && std::exchange(stamped, true)) property->SetEnabled(false);
      VisitProperty(*property, name);
    }
  }

  void VisitProperty(VDataProperty& property, std::string_view name) {
    // Must be stored before the target version overwrites the value below.
    if (name == "VERSION") source_version_ = Trim(property.GetValue());
    // Comes before the test for empty values: an empty UID would otherwise be switched off before
    // it is filled.
    if (name == "UID") FillInUid(property);
    if (property.GetValue().empty()) property.SetEnabled(false);
    // Has to run before WithOneEnd. In "COUNT=0;UNTIL=20240101" the empty count must go first, or
    // it would take the real end date with it.
    if (kind_ != ObjectKind::Card) CleanCalendarValue(property, name);

    if (kind_ == ObjectKind::Card && upgrading_) return Upgrade(property, name);
    // A target of 0 leaves the version line alone.
    if (name == "VERSION" && target_version_ > 0) property.SetValue(Printf("%0.1f", target_version_));
    if (kind_ == ObjectKind::Calendar) {
      if (name == "RRULE") property.SetValue(WithOneEnd(property.GetValue()));
      return ReformatProperty(property, VEncoding::Utf8, {}, kIndentingVersion);
    }

    const bool downgrading = source_version_ == "3.0" && target_version_ == 2.1;
    if (downgrading && name != "VERSION" && name != "PHOTO") DowngradeVCardProperty(property);
    if (kind_ == ObjectKind::Task) {
      ReformatProperty(property, VEncoding::Utf8, {}, kIndentingVersion, kTaskLineWidth);
    } else {
      ReformatProperty(property, VEncoding::QuotedPrintable);
    }
  }

  void FillInUid(VDataProperty& property) {
    // Set even for an empty UID, so that Run does not add a second one.
    uid_seen_ = true;
    // "UID:CLASS:PUBLIC" is an empty UID line that ran together with the next.
    const bool missing = property.GetValue().empty() || property.GetValue().starts_with("CLASS:");
    if (missing && !uid_.empty()) property.SetValue(uid_);
  }

  void CleanCalendarValue(VDataProperty& property, std::string_view name) const {
    // Unfolded first, because the tree keeps its folds and one could split a part such as
    // "COUNT=0".
    if (name == "RRULE") property.SetValue(WithoutEmptyCounts(UnFoldValue(property.GetValue())));
    // DTEND loses its offset in any version, DTSTART only after a VERSION of 2.0 has been read.
    if (name == "DTEND" || (name == "DTSTART" && source_version_ == "2.0")) {
      property.SetValue(WithoutOffset(property.GetValue()));
    }
  }

  void Upgrade(VDataProperty& property, std::string_view name) {
    if (name == "VERSION") {
      // The source version decides for the rest of the card. This return leaves the version line
      // itself out of the property upgrade.
      upgrading_ = source_version_ == "2.1";
      if (upgrading_) property.SetValue("3.0");
      return;
    }
    UpgradeVCardProperty(property, root_);
    ReformatProperty(property, VEncoding::Utf8, {}, target_version_);
  }

  VDataSection& root_;
  const double target_version_;
  const std::string uid_;
  ObjectKind kind_ = ObjectKind::Unknown;
  std::string source_version_;
  bool upgrading_ = false;
  bool uid_seen_ = false;
};

}  // namespace

std::string ReformatVData(std::string_view text, double target_version, std::string_view uid) {
  VDataReader reader;
  // The folds stay in the values, so code that compares a value must unfold it first.
  if (!reader.LoadFromBuffer(text, VFolds::Keep)) return {};
  ReformatVDataTree(reader, target_version, uid);
  return reader.Serialize(target_version);
}

void ReformatVDataTree(VDataReader& reader, double target_version, std::string_view uid) {
  if (reader.Root()) TreeReformatter(*reader.Root(), target_version, uid).Run();
}

}  // namespace ombrelin
