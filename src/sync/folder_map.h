// The ids under which a mailbox's devices know its folders (see docs/formats/save-sets.md).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace ombrelin {

inline constexpr std::string_view kRootCollectionId = "0";

/// The id that a folder has in every mailbox: its name for a well-known one, "0" for the root. Nothing for others.
std::optional<std::string_view> GetFolderDirectClientId(std::string_view folder);

/// A GUID in braces.
std::string NewFolderClientId();

/// A mailbox's "FolderMap.txt". One thread at a time; other objects and processes may use the same file.
class StringToUIDMapper {
 public:
  StringToUIDMapper(std::string_view postoffice, std::string_view mailbox);

  /// The id of a relative path, which is made and recorded when it has none yet.
  std::string GetEntry(std::string_view folder);

 private:
  std::optional<std::string> Read();
  const std::string* Find(std::string_view folder) const;

  std::optional<std::string> directory_;
  std::unordered_map<std::string, std::string> ids_;
  std::string first_folder_;
};

}  // namespace ombrelin
