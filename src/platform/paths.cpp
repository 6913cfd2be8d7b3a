#include "platform/paths.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <vector>

#include "platform/ascii.h"
#include "platform/directory_names.h"
#include "platform/seen_folders.h"
#include "platform/system_calls.h"

namespace ombrelin {
namespace {

constexpr size_t kGuidLength = 32;
constexpr size_t kSuffixLength = 4;  // with its dot

std::shared_mutex data_folder_mutex;
std::string data_folder = ".";

bool IsForbidden(char c) {
  return IsControl(c) || c == '<' || c == '>' || c == ':' || c == '"' || c == '|' || c == '?' || c == '*';
}

bool IsDeviceName(std::string_view name) {
  if (name.size() != 3 && name.size() != 4) return false;
  if (name.size() == 4 && name[3] >= '1' && name[3] <= '9') {
    return StartsWithNoCase(name, "COM") || StartsWithNoCase(name, "LPT");
  }
  return EqualsNoCase(name, "CON") || EqualsNoCase(name, "PRN") || EqualsNoCase(name, "AUX") ||
         EqualsNoCase(name, "NUL");
}

// The path with one "/" before each segment and the data folder in front where it belongs; letter case untouched.
std::optional<std::string> Normalise(std::string_view path) {
  if (path.empty()) return std::nullopt;
  const bool has_drive = path.size() > 2 && IsLetter(path[0]) && path[1] == ':' && IsPathSeparator(path[2]);
  std::string normal = IsPathSeparator(path[0]) ? std::string() : DataFolder();
  normal.reserve(normal.size() + path.size() + 1);
  if (has_drive) path.remove_prefix(2);
  while (!path.empty()) {
    const std::string_view segment(path.begin(), std::ranges::find_if(path, IsPathSeparator));
    path.remove_prefix(std::min(segment.size() + 1, path.size()));
    if (segment.empty() || segment == ".") continue;
    if (!IsPlainName(segment)) return std::nullopt;
    normal.append("/").append(segment);
  }
  return normal.empty() ? "/" : normal;
}

// Anything but a clear "no such entry" ends the search: the operation itself will report it.
bool IsThere(const std::string& real_path) {
  const PathAt at = InSeenFolder(real_path);
  return faccessat(at.Directory, at.Name, F_OK, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

bool IsServerMadeName(std::string_view name) {
  if (name.size() <= kSuffixLength || name[name.size() - kSuffixLength] != '.') return false;
  const std::string_view stem = name.substr(0, name.size() - kSuffixLength);
  return stem.front() == '_' || (stem.size() == kGuidLength && std::ranges::all_of(stem, IsHexDigit));
}

std::optional<std::string> FindUsualSpelling(const std::string& directory, std::string_view name) {
  const std::string_view stem = name.substr(0, name.size() - kSuffixLength);
  const std::string_view suffix = name.substr(stem.size());
  std::vector<std::string> stems = {std::string(stem), ToUpper(stem), ToLower(stem)};
  if (stem.front() == '_') stems.push_back(ToUpper(stem.substr(0, 2)) + ToLower(stem).erase(0, 2));
  std::ranges::sort(stems);
  stems.erase(std::unique(stems.begin(), stems.end()), stems.end());
  for (const std::string& start : stems) {
    for (const std::string& spelling : {start + ToUpper(suffix), start + ToLower(suffix)}) {
      if (spelling != name && IsThere(directory + '/' + spelling)) return spelling;
    }
  }
  return std::nullopt;
}

// Gives the segments of `path` their spelling on disk, as far as they exist. True when all do. With `missing` the
// caller has just found nothing under the path as it stands.
bool Respell(std::string& path, bool missing = false, bool* has_parent = nullptr) {
  if (path.empty() || (!missing && (IsSeenFolder(path) || IsThere(path)))) return true;
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return false;
  std::string directory = path.substr(0, slash);
  const bool has_directory = Respell(directory);
  const bool respelt = !path.starts_with(directory);
  path.replace(0, slash, directory);
  if (!has_directory) return false;
  if (respelt && IsThere(path)) return true;

  const std::string_view name = std::string_view(path).substr(slash + 1);
  // Trying the usual spellings of a name that the server made is quicker than a listing, except where each try is a
  // walk to another machine; within a scope each is one step from the folder's descriptor.
  bool listed = false;
  const auto spelling = IsServerMadeName(name) && (IsSeenFoldersScopeOpen() || !IsOnSharedFileSystem(directory))
                            ? FindUsualSpelling(directory, name)
                            : FindSpellingInDirectory(directory, name, &listed);
  // A folder that the request saw before may have gone since; one just listed is there.
  if (has_parent) *has_parent = listed || !IsSeenFolder(directory);
  if (spelling) path.replace(slash + 1, std::string::npos, *spelling);
  return spelling.has_value();
}

bool MatchesWildcards(std::string_view name, std::string_view pattern) {
  size_t n = 0, p = 0;
  std::optional<std::pair<size_t, size_t>> last_star;  // where to go on if that star takes one more character
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      last_star.emplace(n, ++p);
    } else if (p < pattern.size() && (pattern[p] == '?' || ToUpper(pattern[p]) == ToUpper(name[n]))) {
      ++n, ++p;
    } else if (last_star) {
      n = ++last_star->first;
      p = last_star->second;
    } else {
      return false;
    }
  }
  return pattern.find_first_not_of('*', p) == std::string_view::npos;
}

}  // namespace

std::string JoinPath(std::string_view first, std::string_view second) {
  if (first.empty()) return std::string(second);
  second.remove_prefix(std::min(second.find_first_not_of(kPathSeparators), second.size()));
  if (second.empty()) return std::string(first);
  first = first.substr(0, first.find_last_not_of(kPathSeparators) + 1);
  std::string path;
  path.reserve(first.size() + 1 + second.size());
  path.append(first).append("/").append(second);
  return path;
}

std::string_view GetParentFromPath(std::string_view path) {
  const size_t separator = path.find_last_of(kPathSeparators);
  return path.substr(0, separator == std::string_view::npos ? 0 : separator);
}

std::string_view GetFileNameFromPath(std::string_view path) {
  // By hand: find_last_of searches the set anew for each byte, and every listed entry's name comes through here.
  size_t start = path.size();
  while (start > 0 && !IsPathSeparator(path[start - 1])) --start;
  return path.substr(start);
}

bool IsPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && !IsDeviceName(name) &&
         std::ranges::none_of(name, [](char c) { return IsPathSeparator(c) || IsForbidden(c); });
}

bool IsValidPath(std::string_view path) { return Normalise(path).has_value(); }

bool MatchesPattern(std::string_view name, std::string_view pattern) {
  if (pattern == "*") return true;  // what nearly every listing asks for
  if (name.find('.') == std::string_view::npos) {
    if (pattern.ends_with(".*")) pattern.remove_suffix(2);
    if (pattern.ends_with('.')) pattern.remove_suffix(1);
  }
  return MatchesWildcards(name, pattern);
}

FileResult<std::string> RealPath(std::string_view path) {
  auto real_path = PathAsGiven(path);
  if (real_path) Respell(*real_path);
  return real_path;
}

FileResult<std::string> RealPathOfMissing(std::string_view path, bool* has_parent) {
  auto real_path = PathAsGiven(path);
  if (real_path) Respell(*real_path, true, has_parent);
  return real_path;
}

FileResult<std::string> RealPathToCreate(std::string_view path) {
  auto real_path = RealPathOfMissing(path);
  if (!real_path) return real_path;
  // Another spelling is taken only where the name as given is not there, as `RealPath` takes it.
  const std::string_view given_name = GetFileNameFromPath(path);
  if (GetFileNameFromPath(*real_path) != given_name) {
    std::string as_given = JoinPath(GetParentFromPath(*real_path), given_name);
    if (IsThere(as_given)) return as_given;
  }
  return real_path;
}

FileResult<std::string> PathAsGiven(std::string_view path) {
  auto normal = Normalise(path);
  if (!normal) return FileError::InvalidName;
  return *std::move(normal);
}

std::string DataFolder() {
  const std::shared_lock lock(data_folder_mutex);
  return data_folder;
}

void SetDataFolder(std::string_view real_path) {
  const std::unique_lock lock(data_folder_mutex);
  data_folder = real_path;
}

}  // namespace ombrelin
