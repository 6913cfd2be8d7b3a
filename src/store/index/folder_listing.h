// A folder and everything below it, as one list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/folders/store_folder.h"

namespace ombrelin {

/// One folder of a listing.
struct FolderListingInformation {
  STOREFOLDERTYPE Folder{};
  bool HasSubfolders = false;
  std::string Attributes{};  ///< words separated by spaces
};

/// `start` and the folders below it, each followed directly by its own subtree. A subfolder's
/// relative path is its parent's, "/" and its name; all lie below the directory `root_path`.
std::vector<FolderListingInformation> ProcessListCommandRecursive(const STOREFOLDERTYPE& start,
                                                                  std::string_view root_path);

/// Adds the word "Shared" when the directory has an access list.
void AppendFolderShareAttribute(std::string_view directory, std::string& attributes);

}  // namespace ombrelin
