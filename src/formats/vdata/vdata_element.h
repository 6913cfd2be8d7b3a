// The tree of a vCard or vCalendar object: a VDataSection for each BEGIN/END block, a VDataProperty for each line.
//
// A dotted path names nested sections and then a property: "VEVENT.UID". Names compare exactly, and each step takes
// the first child of that name.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ombrelin {

class VDataProperty;

enum class VDataKind { Section = 1, Property = 2 };

/// A node of the tree.
class VDataElement {
 public:
  virtual ~VDataElement() = default;
  VDataElement(const VDataElement&) = delete;
  VDataElement& operator=(const VDataElement&) = delete;

  /// A section's block name, or a property's name without group and attributes.
  const std::string& GetName() const { return name_; }

  /// Changes the name that is written. Lookups still find the element under the name it was added with.
  void SetName(std::string name) { name_ = std::move(name); }

  /// A disabled element is not written, nor is anything below it.
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  bool IsEnabled() const { return enabled_; }

  virtual VDataKind GetKind() const = 0;

  /// The element as a property; null for a section.
  VDataProperty* AsProperty();

  /// Appends the element as text. Values are written as stored; `version` decides only the form of base64 values.
  virtual void Serialize(std::string& text, std::string_view line_ending, double version) const = 0;

  /// Appends the element and everything below it, in the order of the text.
  virtual void CollectElements(std::vector<VDataElement*>& elements) = 0;

 protected:
  explicit VDataElement(std::string name) : name_(std::move(name)) {}

 private:
  std::string name_;
  bool enabled_ = true;
};

/// One content line.
class VDataProperty final : public VDataElement {
 public:
  VDataProperty(std::string name, std::string value, std::string attributes = {}, std::string group = {});

  /// The value as stored: quoted-printable and base64 stay encoded.
  const std::string& GetValue() const { return value_; }
  void SetValue(std::string value) { value_ = std::move(value); }

  /// The value with quoted-printable decoded and its line breaks as the escape "\n"; any other value as stored.
  std::string GetDecodedValue() const;

  /// The parameter text after the name's first ";", verbatim.
  const std::string& GetAttributes() const { return attributes_; }
  void SetAttributes(std::string attributes) { attributes_ = std::move(attributes); }

  /// Appends a parameter, unless the attributes already contain that text in any case.
  void AddAttribute(std::string_view attribute);

  /// The "item1" of "item1.EMAIL"; empty when there is none.
  const std::string& GetGroup() const { return group_; }

  VDataKind GetKind() const override { return VDataKind::Property; }
  void Serialize(std::string& text, std::string_view line_ending, double version) const override;
  void CollectElements(std::vector<VDataElement*>& elements) override;

 private:
  std::string value_;
  std::string attributes_;
  std::string group_;
};

/// A decoded value with its property's attributes.
struct VDataValue {
  std::string Value;
  std::string Attributes;
};

/// A property of an Apple label group.
struct VDataLabelledValue {
  std::string Name;
  std::string Label;  ///< The label from GetGroupedLabel, the property's attributes from FindLabelledProperty.
  std::string Value;
  std::string Group;
};

/// How a blank-separated list of type words is compared with a property's attributes. Case is ignored.
enum class VTypeMatch {
  Contains = 0,  ///< Each word occurs in the attributes.
  Equals = 1,    ///< Each word is the whole attribute text.
  SameSet = 2,   ///< The normalised attributes are these words, in any order.
};

/// A property name with its type words.
struct VTypeList {
  std::string Name;
  std::string Types;
};

/// Attributes as blank-separated type words, without those that say nothing ("pref", "voice" of a TEL, "internet"
/// of an EMAIL). A Skype IMPP becomes X-SKYPE without types.
VTypeList NormaliseTypeList(std::string_view attributes, std::string_view name);

/// A BEGIN/END block. It owns its children; pointers to them stay valid until they are removed.
class VDataSection final : public VDataElement {
 public:
  explicit VDataSection(std::string name) : VDataElement(std::move(name)) {}

  /// Appends a child.
  void AddChild(std::unique_ptr<VDataElement> child);

  /// Destroys the first child of that name; false when there is none.
  bool RemoveChild(std::string_view name);

  /// The children in the order of the text.
  const std::vector<std::unique_ptr<VDataElement>>& Children() const { return children_; }

  /// The property at a path, or null.
  VDataProperty* FindPropertyByPath(std::string_view path) const;

  /// The section at a path of section names, or null.
  VDataSection* FindSectionByPath(std::string_view path) const;

  /// The decoded value and the attributes at a path; nothing when there is no such property.
  std::optional<VDataValue> GetPropertyValueAndAttributes(std::string_view path) const;

  /// The decoded value at a path; empty when there is no such property.
  std::string GetPropertyValue(std::string_view path) const;

  /// Sets value and attributes of the property at a path, adding it when absent; false when its section is missing.
  bool SetPropertyValue(std::string_view path, std::string_view value, std::string_view attributes = {});

  /// Appends a property to the section of the path; false when that section is missing.
  bool AddProperty(std::string_view path, std::string_view value, std::string_view attributes = {},
                   std::string_view group = {});

  /// Destroys the first child at a path; false when there is none.
  bool RemoveProperty(std::string_view path);

  /// The first child property of that name that matches the type words; with no words, the first of that name.
  std::optional<VDataValue> FindPropertyByTypes(std::string_view name, std::string_view types, VTypeMatch mode) const;

  /// Whether a child has the name and the normalised types of `property`.
  bool FindMatchingProperty(const VDataProperty& property, VTypeMatch mode) const;

  /// Every child property of that name whose attributes contain each type word.
  std::vector<VDataProperty*> GetPropertiesByType(std::string_view name, std::string_view types) const;

  /// The property `name` in the group that a `label_name` property (normally "X-ABLabel") labels with `label` or
  /// with "_$!<label>!$_"; nothing when there is none.
  std::optional<VDataLabelledValue> FindLabelledProperty(std::string_view label_name, std::string_view label,
                                                         std::string_view name) const;

  /// The label and the labelled property of a group; nothing when no child is in it.
  std::optional<VDataLabelledValue> GetGroupedLabel(std::string_view group) const;

  VDataKind GetKind() const override { return VDataKind::Section; }
  void Serialize(std::string& text, std::string_view line_ending, double version) const override;
  void CollectElements(std::vector<VDataElement*>& elements) override;

 private:
  VDataElement* FirstChild(std::string_view name) const;
  VDataElement* FindByPath(std::string_view path) const;
  VDataSection* ParentOfPath(std::string_view path);

  std::vector<std::unique_ptr<VDataElement>> children_;
  std::multimap<std::string, VDataElement*, std::less<>> children_by_name_;
};

}  // namespace ombrelin
