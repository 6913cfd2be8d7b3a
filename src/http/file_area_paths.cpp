#include "http/file_area_paths.h"

#include "foundation/files.h"
#include "foundation/folder_name_coding.h"
#include "foundation/strings.h"
#include "http/url_scheme.h"
#include "platform/paths.h"
#include "store/folders/store_path.h"

namespace ombrelin {
namespace {

constexpr std::string_view kClientRoot = "/MyFiles";

/// A name with "_" has two codings. The fully coded one is used only where a directory already has it.
std::string StoredName(std::string_view name, std::string_view postoffice, std::string_view mailbox,
                       std::string_view parent) {
  std::string coded = EncodeUTF8To7Bit(name);
  if (!Contains(name, "_") || postoffice.empty() || mailbox.empty()) return coded;
  const auto directory = BuildStorePath(StoreArea::Files, postoffice, mailbox, JoinPath(parent, coded));
  return directory && FolderExists(*directory) ? coded : EncodeUTF8To7Bit_Ex(name);
}

}  // namespace

std::string GetRelativeFolderPathFromClientPath(std::string_view client_path, TrailingSlashes trailing,
                                                std::string_view postoffice, std::string_view mailbox) {
  if (!ClientPathRootMatches(client_path, kClientRoot.substr(1))) return std::string(client_path);
  const std::string below_root = ReplaceCharacter(client_path.substr(kClientRoot.size()), '\\', '/');
  std::string folder;
  for (const std::string_view name : SplitDelimitedString(below_root, '/')) {
    if (!name.empty()) folder += "/" + StoredName(name, postoffice, mailbox, folder);
  }
  if (trailing == TrailingSlashes::Keep && below_root.ends_with('/')) folder += '/';
  return "$FILEROOT" + folder;
}

}  // namespace ombrelin
