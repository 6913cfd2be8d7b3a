// How the paths that clients use under "/MyFiles" map to folders of the store.
#pragma once

#include <string>
#include <string_view>

namespace ombrelin {

enum class TrailingSlashes { Keep, Remove };

/// "/MyFiles/Letters" as "$FILEROOT/Letters", its segments in the store's 7-bit coding. With an
/// owner, a name that holds "_" is coded the way its existing directory is. Any other path comes
/// back unchanged. `client_path` is UTF-8 without percent escapes.
std::string GetRelativeFolderPathFromClientPath(std::string_view client_path, TrailingSlashes trailing,
                                                std::string_view postoffice = {}, std::string_view mailbox = {});

}  // namespace ombrelin
