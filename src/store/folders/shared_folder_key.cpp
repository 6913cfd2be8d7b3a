#include "store/folders/shared_folder_key.h"

#include "foundation/strings.h"
#include "platform/paths.h"

namespace ombrelin {
namespace {

// The first two fields and the rest.
std::vector<std::string> SplitKey(std::string_view key) {
  const std::string slashed = ReplaceCharacter(key, '\\', '/');
  const std::vector<std::string_view> fields = SplitDelimitedString(slashed, '/', 3);
  return {fields.begin(), fields.end()};
}

}  // namespace

std::string BuildSharedFolderKey(std::string_view postoffice, std::string_view owner, std::string_view folder) {
  const bool needs_separator = !folder.empty() && !IsPathSeparator(folder.front());
  return Concat("SF:", postoffice, "/", owner, needs_separator ? "/" : "", folder);
}

std::string GetSharedFolderPostoffice(std::string_view key) {
  const std::vector<std::string> fields = SplitKey(key);
  if (fields.size() < 2) return {};
  // Only the first field can hold the prefix: the name of a folder must not choose the postoffice.
  for (const std::string_view prefix : {"SF:", "URI="}) {
    if (const auto postoffice = FindAfterSubString(fields[0], prefix)) return std::string(*postoffice);
  }
  return fields[0];
}

std::string GetSharedFolderMailbox(std::string_view key) {
  const std::vector<std::string> fields = SplitKey(key);
  return fields.size() < 2 ? std::string() : fields[1];
}

std::string GetSharedFolderPath(std::string_view key) {
  const std::vector<std::string> fields = SplitKey(key);
  if (fields.size() < 3) return {};
  return fields[2].starts_with('/') ? fields[2] : "/" + fields[2];
}

}  // namespace ombrelin
