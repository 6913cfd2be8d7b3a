/*
 * Keeps each block's children twice: an owning vector in text order, and a name index of plain
 * pointers into it. Lookups go through the index, while writing and collecting walk the vector, so
 * adding and removing must change both. Dotted paths are resolved one section at a time, and
 * searches by type first narrow by name and then compare type words. Since the index uses the name
 * an element was added under, a later SetName affects the written text but not the lookups.
 */
#include "formats/vdata/vdata_element.h"

#include <algorithm>

#include "formats/vdata/content_lines.h"
#include "formats/vdata/property_encoding.h"
#include "foundation/strings.h"

namespace ombrelin {
namespace {

constexpr std::string_view kBase64Attribute = "ENCODING=BASE64";

// The words are views into `types`, so that text must outlive them. Empty pieces are dropped:
// "HOME  WORK " gives just HOME and WORK.
std::vector<std::string_view> TypeWords(std::string_view types) {
  auto words = SplitDelimitedString(types, ' ');
  std::erase(words, "");
  return words;
}

bool HasTypes(const VDataProperty& property, const std::vector<std::string_view>& words, VTypeMatch mode) {
  const std::string& attributes = property.GetAttributes();
  // No words means no condition, whatever the mode.
  if (words.empty()) return true;
  if (mode != VTypeMatch::SameSet) {
    return std::ranges::all_of(words, [&](std::string_view word) {
      return mode == VTypeMatch::Equals ? EqualsNoCase(attributes, word) : ContainsNoCase(attributes, word);
    });
  }
  // Kept in a named variable because `own_words` points into it. With the words FAX and WORK,
  // "TYPE=WORK;TYPE=FAX;PREF" normalises to WORK and FAX and matches; "TYPE=WORK" has too few
  // words, and an additional CELL would be a word not asked for.
  const std::string types = NormaliseTypeList(attributes, property.GetName()).Types;
  const auto own_words = TypeWords(types);
  return own_words.size() >= words.size() && std::ranges::all_of(own_words, [&](std::string_view own) {
           return std::ranges::any_of(words, [own](std::string_view word) { return EqualsNoCase(own, word); });
         });
}

// Without a dot, `rfind` gives npos, and adding 1 wraps it to 0, so the whole path is returned.
// "VEVENT.UID" gives "UID".
std::string_view LastComponent(std::string_view path) { return path.substr(path.rfind('.') + 1); }

VDataValue DecodedValueOf(const VDataProperty& property) {
  return {.Value = property.GetDecodedValue(), .Attributes = property.GetAttributes()};
}

// Accepts null, so a failed lookup can be passed straight in.
VDataSection* AsSection(VDataElement* element) {
  return element && element->GetKind() == VDataKind::Section ? static_cast<VDataSection*>(element) : nullptr;
}

}  // namespace

VDataProperty* VDataElement::AsProperty() {
  return GetKind() == VDataKind::Property ? static_cast<VDataProperty*>(this) : nullptr;
}

VDataProperty::VDataProperty(std::string name, std::string value, std::string attributes, std::string group)
    : VDataElement(std::move(name)),
      value_(std::move(value)),
      attributes_(std::move(attributes)),
      group_(std::move(group)) {}

std::string VDataProperty::GetDecodedValue() const {
  // Base64 also leaves here, still encoded.
  if (!IsQuotedPrintableProperty(attributes_)) return value_;
  return Prop_EscapeLineFeeds(DecodeQuotedPrintableValue(value_, attributes_));
}

void VDataProperty::AddAttribute(std::string_view attribute) {
  if (ContainsNoCase(attributes_, attribute)) return;
  attributes_.append(attributes_.empty() ? "" : ";").append(attribute);
}

void VDataProperty::Serialize(std::string& text, std::string_view line_ending, double version) const {
  if (!IsEnabled()) return;
  std::string line;
  // Base64 values have their own two forms; any other value is written on one line exactly as
  // stored.
  if (!ContainsNoCase(attributes_, kBase64Attribute)) {
    line =
        Concat(group_, group_.empty() ? "" : ".", GetName(), attributes_.empty() ? "" : ";", attributes_, ":", value_);
  } else if (version == 3.0) {
    // White space is taken out of the stored value before wrapping, so that old folds do not end
    // up inside the new lines.
    constexpr VFoldStyle kStyle{.Width = 74, .KeepWith = '\\', .BreakAt = ' ', .Indent = true};
    line = Concat(GetName(), ";", StringReplaceAll(attributes_, kBase64Attribute, "ENCODING=b", Case::Insensitive), ":",
                  GetWrappedVCARDValue(RemoveCharacters(value_, kWhiteSpace), kStyle));
  } else {
    line = Concat(GetName(), ";", attributes_, ":", value_, line_ending);  // an empty line ends the block
  }
  // One CR LF among LFs would make a reader take the whole text for a single line.
  if (line_ending == "\n" && Contains(line, "\r")) line = ReplaceVLineBreaks(line, line_ending);
  text.append(line).append(line_ending);
}

void VDataProperty::CollectElements(std::vector<VDataElement*>& elements) { elements.push_back(this); }

VTypeList NormaliseTypeList(std::string_view attributes, std::string_view name) {
  std::string types(attributes);
  // Removes the word wherever it occurs, even within a longer one.
  const auto remove = [&types](std::string_view word) { types = StringReplaceAll(types, word, "", Case::Insensitive); };
  if (EqualsNoCase(name, "IMPP")) {
    remove("X-SERVICE-TYPE=");
    // The empty type list makes FindMatchingProperty accept any X-SKYPE child.
    if (ContainsNoCase(types, "skype")) return {.Name = "X-SKYPE"};
  }
  remove("type=");
  remove("pref");
  if (EqualsNoCase(name, "email")) remove("internet");
  if (EqualsNoCase(name, "tel")) remove("voice");
  // Blanks must go before each ";" becomes one, so that afterwards they only separate types. An
  // EMAIL's "TYPE=HOME;TYPE=PREF" ends as "HOME " with a trailing blank, which TypeWords ignores.
  remove(" ");
  return {.Name = std::string(name), .Types = ReplaceCharacter(StringReplaceAll(types, ";;", ";"), ';', ' ')};
}

void VDataSection::AddChild(std::unique_ptr<VDataElement> child) {
  // The index entry comes first, while `child` still holds the pointer. A multimap puts equal keys
  // in the order of insertion, which FirstChild relies on.
  children_by_name_.emplace(child->GetName(), child.get());
  children_.push_back(std::move(child));
}

bool VDataSection::RemoveChild(std::string_view name) {
  const VDataElement* child = FirstChild(name);
  if (!child) return false;
  // This is the entry FirstChild has just found. Left in place, it would point to a destroyed
  // element.
  children_by_name_.erase(children_by_name_.lower_bound(name));
  std::erase_if(children_, [child](const auto& candidate) { return candidate.get() == child; });
  return true;
}

VDataElement* VDataSection::FirstChild(std::string_view name) const {
  // Among equal keys, `find` may give any; `lower_bound` gives the one added first.
  const auto first = children_by_name_.lower_bound(name);
  // For an absent name, `lower_bound` gives the next greater key or the end, hence both tests.
  return first != children_by_name_.end() && first->first == name ? first->second : nullptr;
}

VDataElement* VDataSection::FindByPath(std::string_view path) const {
  const auto steps = SplitOnce(path, ".");
  if (!steps) return FirstChild(path);
  // Only the first section of that name is searched: if the first VEVENT has no UID, "VEVENT.UID"
  // finds nothing, even when a second one has it.
  const VDataSection* section = AsSection(FirstChild(steps->first));
  return section ? section->FindByPath(steps->second) : nullptr;
}

VDataSection* VDataSection::ParentOfPath(std::string_view path) {
  const size_t last_dot = path.rfind('.');
  // A path without a dot belongs to this section; "VEVENT.UID" looks up "VEVENT".
  return last_dot == npos ? this : FindSectionByPath(path.substr(0, last_dot));
}

VDataProperty* VDataSection::FindPropertyByPath(std::string_view path) const {
  VDataElement* element = FindByPath(path);
  return element ? element->AsProperty() : nullptr;
}

VDataSection* VDataSection::FindSectionByPath(std::string_view path) const { return AsSection(FindByPath(path)); }

std::optional<VDataValue> VDataSection::GetPropertyValueAndAttributes(std::string_view path) const {
  const VDataProperty* property = FindPropertyByPath(path);
  if (!property) return std::nullopt;
  return DecodedValueOf(*property);
}

std::string VDataSection::GetPropertyValue(std::string_view path) const {
  return GetPropertyValueAndAttributes(path).value_or(VDataValue{}).Value;
}

bool VDataSection::SetPropertyValue(std::string_view path, std::string_view value, std::string_view attributes) {
  VDataProperty* property = FindPropertyByPath(path);
  if (!property) return AddProperty(path, value, attributes);
  property->SetValue(std::string(value));
  // Replaces all attributes, so a call that leaves them out also clears an earlier encoding. The
  // value must already be in the form that the new attributes state.
  property->SetAttributes(std::string(attributes));
  return true;
}

bool VDataSection::AddProperty(std::string_view path, std::string_view value, std::string_view attributes,
                               std::string_view group) {
  VDataSection* parent = ParentOfPath(path);
  if (!parent) return false;
  // A property of the same name is not replaced. The new one comes after it, and path lookups
  // still give the earlier one.
  parent->AddChild(std::make_unique<VDataProperty>(std::string(LastComponent(path)), std::string(value),
                                                   std::string(attributes), std::string(group)));
  return true;
}

bool VDataSection::RemoveProperty(std::string_view path) {
  VDataSection* parent = ParentOfPath(path);
  // The last step may also name a section, which is then destroyed with everything below it.
  return parent && parent->RemoveChild(LastComponent(path));
}

std::optional<VDataValue> VDataSection::FindPropertyByTypes(std::string_view name, std::string_view types,
                                                            VTypeMatch mode) const {
  const auto words = TypeWords(types);
  // Fetched without type words, because GetPropertiesByType compares only by Contains and `mode`
  // may ask for something else.
  for (const VDataProperty* candidate : GetPropertiesByType(name, {})) {
    if (HasTypes(*candidate, words, mode)) return DecodedValueOf(*candidate);
  }
  return std::nullopt;
}

bool VDataSection::FindMatchingProperty(const VDataProperty& property, VTypeMatch mode) const {
  // Only the wanted side is normalised here; for Contains and Equals the candidates' attributes
  // are compared as stored.
  const VTypeList wanted = NormaliseTypeList(property.GetAttributes(), property.GetName());
  return FindPropertyByTypes(wanted.Name, wanted.Types, mode).has_value();
}

std::vector<VDataProperty*> VDataSection::GetPropertiesByType(std::string_view name, std::string_view types) const {
  const auto words = TypeWords(types);
  std::vector<VDataProperty*> properties;
  for (auto [child, end] = children_by_name_.equal_range(name); child != end; ++child) {
    // Sections of the same name are passed over.
    VDataProperty* property = child->second->AsProperty();
    if (property && HasTypes(*property, words, VTypeMatch::Contains)) properties.push_back(property);
  }
  return properties;
}

std::optional<VDataLabelledValue> VDataSection::FindLabelledProperty(std::string_view label_name,
                                                                     std::string_view label,
                                                                     std::string_view name) const {
  // For the label "Home" this is "_$!<Home>!$_"; either spelling is accepted.
  const std::string built_in_label = Concat("_$!<", label, ">!$_");
  const auto labels = GetPropertiesByType(label_name, {});
  const auto found = std::ranges::find_if(labels, [&](const VDataProperty* candidate) {
    return EqualsAnyNoCase(candidate->GetDecodedValue(), {label, built_in_label});
  });
  // An empty group would equal that of every ungrouped property, so a label without a group finds
  // nothing.
  if (found == labels.end() || (*found)->GetGroup().empty()) return std::nullopt;

  for (const VDataProperty* property : GetPropertiesByType(name, {})) {
    if (!EqualsNoCase(property->GetGroup(), (*found)->GetGroup())) continue;
    // The value is handed over as stored, so quoted-printable is still encoded here, unlike in
    // GetGroupedLabel.
    return VDataLabelledValue{property->GetName(), property->GetAttributes(), property->GetValue(),
                              property->GetGroup()};
  }
  return std::nullopt;
}

std::optional<VDataLabelledValue> VDataSection::GetGroupedLabel(std::string_view group) const {
  VDataLabelledValue record{.Group = std::string(group)};
  bool found = false;
  // Runs in the order of the names, not of the text: in "item29", X-ABDATE comes before X-ABLabel,
  // and the loop ends once both label and value are filled.
  for (const auto& [name, child] : children_by_name_) {
    const VDataProperty* property = child->AsProperty();
    if (!property || !EqualsNoCase(property->GetGroup(), group)) continue;
    found = true;
    if (EqualsNoCase(name, "X-ABLabel")) {
      record.Label = property->GetDecodedValue();
    } else {
      record.Name = name;
      record.Value = property->GetDecodedValue();
    }
    if (!record.Label.empty() && !record.Value.empty()) break;
  }
  // A group that holds only a label still gives a record, with empty name and value.
  if (!found) return std::nullopt;
  return record;
}

void VDataSection::Serialize(std::string& text, std::string_view line_ending, double version) const {
  if (!IsEnabled()) return;
  text.append("BEGIN:").append(GetName()).append(line_ending);
  for (const auto& child : children_) child->Serialize(text, line_ending, version);
  text.append("END:").append(GetName()).append(line_ending);
}

void VDataSection::CollectElements(std::vector<VDataElement*>& elements) {
  // The section comes before its children, and disabled elements are included. The pointers stay
  // valid while children are added, but not once their element is removed.
  elements.push_back(this);
  for (const auto& child : children_) child->CollectElements(elements);
}

}  // namespace ombrelin
