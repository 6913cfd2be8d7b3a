#include "protocols/dav/framework/client_names.h"

#include "foundation/strings.h"
#include "platform/paths.h"
#include "store/folders/folder_names.h"
#include "store/folders/store_path.h"

namespace ombrelin {

bool IsClientItemId(std::string_view name) {
  return IsValidStoreName(name) && !name.starts_with('_') && !name.starts_with('.');
}

bool IsRemovableFolder(std::string_view folder) {
  std::string_view below = Trim(folder, kPathSeparators);
  for (const std::string_view root : {kPublicFolderName, kFileRootFolderName, kSharedContactsFolderName}) {
    if (const auto rest = FolderPathBelow(below, root)) {
      below = *rest;
      break;
    }
  }
  return IsValidFolderPath(folder) && !below.empty();
}

}  // namespace ombrelin
