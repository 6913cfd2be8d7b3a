/*
 * Turns a request's URI into a decoded path with its parent and name, and a store folder into its
 * directory on disk. The URI is split at its slashes before each segment is decoded, so an encoded
 * slash cannot add a level and is refused as part of a name.
 */
#include "protocols/dav/files/client_file_path.h"

#include <algorithm>

#include "foundation/folder_name_coding.h"
#include "foundation/strings.h"
#include "http/url_scheme.h"
#include "platform/ascii.h"
#include "platform/paths.h"
#include "protocols/dav/framework/item_urls.h"
#include "store/folders/folder_names.h"
#include "store/folders/store_path.h"

namespace ombrelin {
namespace {

constexpr std::string_view kClientRoot = "/MyFiles";

bool IsAcceptableSegment(std::string_view decoded) {
  return decoded != "." && decoded != ".." &&
         std::ranges::none_of(decoded, [](char c) { return IsPathSeparator(c) || IsControl(c) || c == '\x7f'; });
}

}  // namespace

std::optional<ClientFilePath> ParseClientFilePath(std::string_view uri) {
  const std::string_view raw = WithoutSchemeAndHost(TerminateAtChar(uri, '?'));
  if (!ClientPathRootMatches(raw, kClientRoot.substr(1))) return std::nullopt;
  const std::vector<std::string_view> segments = SplitDelimitedString(raw.substr(kClientRoot.size()), '/');
  ClientFilePath path{.Path = std::string(kClientRoot)};
  for (size_t index = 0; index < segments.size(); ++index) {
    // The slash after the root and a trailing one leave empty segments at the edges: "/MyFiles/a/"
    // splits into "", "a" and "", and gives "/MyFiles/a". In "/MyFiles/a//b" the empty segment
    // lies inside, and the path is refused.
    const bool is_edge = index == 0 || index + 1 == segments.size();
    if (segments[index].empty() && is_edge) continue;
    std::string name = DecodeURLSegment(segments[index]);
    if (name.empty() || !IsAcceptableSegment(name)) return std::nullopt;
    // Taken before the name is appended, so that after the last segment it is one level above
    // Path.
    path.Parent = path.Path;
    path.Path += "/" + name;
    path.Name = std::move(name);
  }
  return path;
}

std::optional<std::string> GetPhysicalPathFromRelativeFolderPath(std::string_view postoffice, std::string_view mailbox,
                                                                 std::string_view relative_folder) {
  if (const auto below = FolderPathBelow(relative_folder, kFileRootFolderName)) {
    return BuildStorePath(StoreArea::Files, postoffice, mailbox, *below);
  }
  return BuildStorePath(StoreArea::Mail, postoffice, mailbox, relative_folder);
}

bool IsClientFolderName(std::string_view stored_name) {
  return IsValidStoreName(stored_name) && !stored_name.starts_with('_') && !stored_name.starts_with('.');
}

}  // namespace ombrelin
