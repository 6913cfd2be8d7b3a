// The record that names a folder whose subfolders are being listed.
#pragma once

#include <string>

namespace ombrelin {

/// A folder, and the subfolder that the last step of its enumeration found.
struct STOREFOLDERTYPE {
  std::string Mailbox{};
  std::string Postoffice{};
  std::string RelativeFolderPath{};
  std::string FolderName{};     ///< the subfolder found
  std::string ProviderState{};  ///< what the administration service wants back with the next step
};

}  // namespace ombrelin
