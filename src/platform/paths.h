// Paths as the library writes them, and the one rule that turns them into real ones.
//
// A path may use "/" or "\" and any letter case. One that is relative, or starts with a drive letter, lies under the
// data folder. A ".." segment, a control byte or one of < > : " | ? * makes every operation fail with `InvalidName`.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_status.h"

namespace ombrelin {

inline constexpr std::string_view kPathSeparators = "/\\";

constexpr bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

/// The pieces with exactly one "/" where two meet. Empty pieces are skipped; none is checked.
std::string JoinPath(std::string_view first, std::string_view second);

template <typename... Rest>
std::string JoinPath(std::string_view first, std::string_view second, std::string_view third, const Rest&... rest) {
  return JoinPath(JoinPath(first, second), third, rest...);
}

/// What stands before the last separator; empty when there is none.
std::string_view GetParentFromPath(std::string_view path);

/// What follows the last separator; the whole text when there is none.
std::string_view GetFileNameFromPath(std::string_view path);

/// Whether `name` can name one entry of a directory and nothing else: it is not empty, ".", ".." or a device name,
/// and holds no separator and no forbidden byte. Every name that comes from outside must pass this.
bool IsPlainName(std::string_view name);

/// Whether the path rule accepts `path`.
bool IsValidPath(std::string_view path);

/// Matches a name against a pattern of "*" and "?", without regard to case. "*.*" also matches names without a
/// dot, and "*." only those.
bool MatchesPattern(std::string_view name, std::string_view pattern);

/// The path that the system knows. Segments that exist get the spelling they have on disk; the others stay as given.
/// Outside this folder it is only for libraries that open their own files.
///
/// Control files ("_name.ext") and items (32 hexadecimal digits and a suffix) are looked for in the few spellings that
/// the server writes, so that their absence from a huge folder never costs a listing.
FileResult<std::string> RealPath(std::string_view path);

/// `RealPath` of a path that the system has just said is not there as given: that look is not made again. A
/// `has_parent` given learns whether the directory that would hold it is there.
FileResult<std::string> RealPathOfMissing(std::string_view path, bool* has_parent = nullptr);

/// `RealPath` of a path that the caller goes on to create with a call that fails where the name as given is taken (a
/// hard link, an exclusive create): the name as given is looked for only where another spelling of it is there, since
/// the call itself tells whether it is.
FileResult<std::string> RealPathToCreate(std::string_view path);

/// What `RealPath` gives before it looks at the disk: the spelling as given. For a caller that asks the system about
/// the path anyway, and looks for another spelling only when that finds nothing.
FileResult<std::string> PathAsGiven(std::string_view path);

/// `operation` on the real path as `PathAsGiven` and `RealPathOfMissing` find it: on the spelling as given, and again
/// on the one on disk only where that found nothing and the disk spells the path otherwise.
template <typename Operation>
FileStatus OnPathAsGivenFirst(std::string_view path, Operation operation) {
  const auto as_given = PathAsGiven(path);
  if (!as_given) return as_given.Error();
  const FileStatus given = operation(*as_given);
  if (!given.NotFound()) return given;
  const auto real_path = RealPathOfMissing(path);
  if (!real_path) return real_path.Error();
  return *real_path == *as_given ? given : operation(*real_path);
}

/// The directory of the settings file; until there is one, the working directory.
std::string DataFolder();
void SetDataFolder(std::string_view real_path);

}  // namespace ombrelin
