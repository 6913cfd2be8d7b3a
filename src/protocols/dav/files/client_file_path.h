// The paths that clients use under "/MyFiles", decoded once and checked, and the directories they lead to.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "http/file_area_paths.h"

namespace ombrelin {

/// One path of the file area, as its client meant it.
struct ClientFilePath {
  std::string Path;    ///< "/MyFiles/Letters/a b.txt", decoded, without a trailing slash
  std::string Parent;  ///< "/MyFiles/Letters"; empty for the root itself
  std::string Name;    ///< "a b.txt": the file's or folder's own name; empty for the root
};

/// Decodes a URI (its query dropped) once. Nothing when it lies outside "/MyFiles", or when a decoded segment is
/// empty between two others, is "." or "..", or holds a separator, a control byte or NUL: "%2e%2e", "%2f", "%5c" and
/// "%00" are refused like the bytes they stand for. Accepts an absolute "http://" or "https://" URL as well.
std::optional<ClientFilePath> ParseClientFilePath(std::string_view uri);

/// The directory of a relative folder: "$FILEROOT/..." in the mailbox's file area, any other folder below its
/// MAILROOT directory. Nothing for a refused name.
std::optional<std::string> GetPhysicalPathFromRelativeFolderPath(std::string_view postoffice, std::string_view mailbox,
                                                                 std::string_view relative_folder);

/// Whether a folder's stored name can be a directory of the file area: not one of the store's own files ("_") nor a
/// hidden one (".").
bool IsClientFolderName(std::string_view stored_name);

}  // namespace ombrelin
