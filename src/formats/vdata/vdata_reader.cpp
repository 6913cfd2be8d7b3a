#include "formats/vdata/vdata_reader.h"

#include "foundation/files.h"
#include "foundation/strings.h"

namespace ombrelin {
namespace {

std::string WithFoldsKept(std::string_view text) { return StringReplaceAll(text, "\r\r\n", "\r\n"); }

/// `ends_block` tells that an empty line follows, as it should after a base64 value.
std::string StoredValue(const VContentLine& line, VFolds folds, bool ends_block) {
  const std::string_view value = TrimLeft(line.Value, " \r\n");
  if (ContainsNoCase(line.Attributes, "=BASE64")) {
    return ends_block ? WithFoldsKept(TrimRight(value)) : RemoveCharacters(value, kWhiteSpace);
  }
  const auto soft_breaks = IsQuotedPrintableProperty(line.Attributes) ? VSoftBreaks::Keep : VSoftBreaks::None;
  std::string unfolded(TrimLeft(UnFoldValue(line.Value, soft_breaks), " \r\n"));
  // A value that starts on a continuation line has lost the line break before that line's tab.
  return folds == VFolds::Remove || value.starts_with('\t') ? unfolded : WithFoldsKept(value);
}

/// Builds the tree line by line, without recursion.
class TreeBuilder {
 public:
  explicit TreeBuilder(VFolds folds) : folds_(folds) {}

  /// Null when the blocks nest too deeply. The first line must be a BEGIN line.
  std::unique_ptr<VDataSection> Build(const std::vector<VContentLine>& lines) {
    auto root = std::make_unique<VDataSection>(SectionName(lines.front()));
    open_ = {root.get()};
    for (size_t index = 1; index < lines.size() && !open_.empty(); ++index) {
      const bool before_empty_line = index + 1 < lines.size() && lines[index + 1].Text.empty();
      Add(lines[index], before_empty_line);
      if (open_.size() > VDataReader::kMaxDepth) return nullptr;
    }
    return root;
  }

 private:
  static std::string SectionName(const VContentLine& line) { return std::string(Trim(UnFoldValue(line.Value))); }

  void Add(const VContentLine& line, bool before_empty_line) {
    if (!line.HasColon) {
      if (!Trim(line.Text).empty()) stray_lines_.append(Trim(line.Text)).append("\r\n");
      return;
    }
    const std::string_view name_part = TrimLeft(line.NamePart());
    if (EqualsNoCase(name_part, "BEGIN")) {
      auto section = std::make_unique<VDataSection>(SectionName(line));
      VDataSection* parent = open_.back();
      open_.push_back(section.get());
      parent->AddChild(std::move(section));
    } else if (EqualsNoCase(name_part, "END") || line.Name.empty()) {
      open_.pop_back();
    } else {
      AddProperty(line, before_empty_line);
    }
    stray_lines_.clear();
  }

  void AddProperty(const VContentLine& line, bool before_empty_line) {
    std::string name = UnFoldValue(line.Name);
    std::string group;
    if (!stray_lines_.empty()) {
      name.insert(0, stray_lines_);  // so that they are written back where they stood
    } else if (const size_t dot = name.find('.'); dot != npos && dot + 1 < name.size()) {
      group = name.substr(0, dot);
      name.erase(0, dot + 1);
    }
    std::string attributes = folds_ == VFolds::Keep ? WithFoldsKept(line.Attributes) : UnFoldValue(line.Attributes);
    open_.back()->AddChild(std::make_unique<VDataProperty>(
        std::move(name), StoredValue(line, folds_, before_empty_line), std::move(attributes), std::move(group)));
  }

  VFolds folds_;
  std::vector<VDataSection*> open_;
  std::string stray_lines_;  ///< Lines without a colon, which become part of the next name.
};

}  // namespace

bool VDataReader::LoadFromBuffer(std::string_view text, VFolds folds) {
  const size_t begin = text.find("BEGIN:");
  root_ = begin == npos ? nullptr : TreeBuilder(folds).Build(SplitVContentLines(text.substr(begin)));
  line_ending_ = GetVLineEnding(text);
  return root_ != nullptr;
}

bool VDataReader::LoadFromFile(std::string_view path, VFolds folds) {
  return LoadFromBuffer(GetFileContents(path).value_or(""), folds);
}

std::string VDataReader::Serialize(double version) const {
  std::string text;
  if (root_) root_->Serialize(text, line_ending_, version);
  return text;
}

bool VDataReader::SaveToFile(std::string_view path, double version) const {
  return root_ && SetFileContents(path, Serialize(version));
}

std::optional<VDataValue> VDataReader::GetPropA(std::string_view path) const {
  return root_ ? root_->GetPropertyValueAndAttributes(path) : std::nullopt;
}

bool VDataReader::SetPropA(std::string_view path, std::string_view value, std::string_view attributes) {
  return root_ && root_->SetPropertyValue(path, value, attributes);
}

bool VDataReader::AddPropA(std::string_view path, std::string_view value, std::string_view attributes,
                           std::string_view group) {
  return root_ && root_->AddProperty(path, value, attributes, group);
}

std::vector<VDataElement*> VDataReader::GenerateElementTable() const {
  std::vector<VDataElement*> elements;
  if (root_) root_->CollectElements(elements);
  return elements;
}

}  // namespace ombrelin
