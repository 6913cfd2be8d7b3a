/*
 * Tests names by form alone, without looking at the disk: an item's file name, a folder path, and
 * a request's whole path.
 */
#include "protocols/dav/framework/client_names.h"

#include <algorithm>

#include "foundation/strings.h"
#include "http/url_scheme.h"
#include "platform/paths.h"
#include "store/folders/folder_names.h"
#include "store/folders/store_path.h"

namespace ombrelin {

bool IsClientItemId(std::string_view name) {
  return IsValidStoreName(name) && !name.starts_with('_') && !name.starts_with('.');
}

bool IsRemovableFolder(std::string_view folder) {
  std::string_view below = Trim(folder, kPathSeparators);
  // At most one root is taken off, and what is left must not be empty, so a path of separators
  // alone is refused.
  for (const std::string_view root : {kPublicFolderName, kFileRootFolderName, kSharedContactsFolderName}) {
    if (const auto rest = FolderPathBelow(below, root)) {
      below = *rest;
      break;
    }
  }
  return IsValidFolderPath(folder) && !below.empty();
}

bool IsPlainClientPath(std::string_view uri) {
  // Splitting comes before decoding, so "a%2Fb" stays one segment, decodes to "a/b" and is refused
  // for its separator.
  for (const std::string_view segment : SplitDelimitedString(TerminateAtChar(uri, '?'), '/')) {
    const std::string name = DecodeURLSegment(segment);
    if (name == "." || name == "..") return false;
    if (std::ranges::any_of(name, [](unsigned char c) { return c < 0x20 || c == 0x7f || c == '\\' || c == '/'; })) {
      return false;
    }
  }
  return true;
}

}  // namespace ombrelin
