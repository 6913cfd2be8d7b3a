#include "store/index/folder_listing.h"

#include "foundation/files.h"
#include "foundation/strings.h"
#include "store/folders/folder_access.h"
#include "store/folders/folder_enumeration.h"
#include "store/folders/store_path.h"

namespace ombrelin {
namespace {

void ListSubtree(std::vector<FolderListingInformation>& list, STOREFOLDERTYPE folder, std::string_view root_path) {
  const size_t entry = list.size();
  list.push_back({.Folder = folder});
  if (const auto directory = AppendFolderPath(root_path, folder.RelativeFolderPath)) {
    AppendFolderShareAttribute(*directory, list[entry].Attributes);
  }

  TLSFolderList walks;
  for (bool found = TLS_StoreFolderFindFirst(folder, &walks); found; found = TLS_StoreFolderFindNext(folder, &walks)) {
    list[entry].HasSubfolders = true;
    ListSubtree(list,
                {.Mailbox = folder.Mailbox,
                 .Postoffice = folder.Postoffice,
                 .RelativeFolderPath = Concat(folder.RelativeFolderPath, "/", folder.FolderName)},
                root_path);
  }
  if (list[entry].HasSubfolders) TLS_StoreFolderFindClose(folder, &walks);
}

}  // namespace

std::vector<FolderListingInformation> ProcessListCommandRecursive(const STOREFOLDERTYPE& start,
                                                                  std::string_view root_path) {
  std::vector<FolderListingInformation> list;
  ListSubtree(list, start, root_path);
  return list;
}

void AppendFolderShareAttribute(std::string_view directory, std::string& attributes) {
  if (FileExists(JoinPath(directory, kAccessListFile))) attributes += attributes.empty() ? "Shared" : " Shared";
}

}  // namespace ombrelin
