// Parses a vCard or vCalendar text into a tree, and writes the tree back.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/vdata/property_finder.h"
#include "formats/vdata/vdata_element.h"

namespace ombrelin {

/// Owns the tree of one object. The tree holds copies, so it outlives the text it was read from.
class VDataReader {
 public:
  /// Blocks nested deeper than this fail the load.
  static constexpr size_t kMaxDepth = 32;

  /// Reads the object that the first "BEGIN:" opens; a missing END does no harm. False, and no tree, when there is
  /// no "BEGIN:" or the blocks nest too deeply.
  [[nodiscard]] bool LoadFromBuffer(std::string_view text, VFolds folds = VFolds::Remove);

  /// The same for a file; false too when it is missing or empty.
  [[nodiscard]] bool LoadFromFile(std::string_view path, VFolds folds = VFolds::Remove);

  /// The tree as text for a version such as 2.1 or 3.0, with the line ending it was read with; empty without a tree.
  std::string Serialize(double version) const;

  /// Replaces a file by that text; false, and the file as it was, without a tree or when the write fails.
  [[nodiscard]] bool SaveToFile(std::string_view path, double version) const;

  /// The outermost section; null without a tree.
  VDataSection* Root() const { return root_.get(); }

  /// The decoded value and the attributes at a dotted path below the root; nothing when there is none.
  std::optional<VDataValue> GetPropA(std::string_view path) const;

  /// Sets or adds the property at a path; false when its section is missing.
  bool SetPropA(std::string_view path, std::string_view value, std::string_view attributes = {});

  /// Adds a property at a path; false when its section is missing.
  bool AddPropA(std::string_view path, std::string_view value, std::string_view attributes = {},
                std::string_view group = {});

  /// Every element in the order of the text, the root first. Elements added later are not in it.
  std::vector<VDataElement*> GenerateElementTable() const;

 private:
  std::unique_ptr<VDataSection> root_;
  std::string_view line_ending_ = "\r\n";
};

}  // namespace ombrelin
