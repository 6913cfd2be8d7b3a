#include "platform/directory_spellings.h"

#include <sys/stat.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "platform/ascii.h"
#include "platform/paths.h"
#include "platform/system_calls.h"

namespace ombrelin {
namespace {

// A smaller directory is listed again at little cost.
constexpr size_t kKeptFromEntries = 512;
// Beyond this many, all are forgotten at once: a forgotten directory costs only one more listing.
constexpr size_t kMaxDirectories = 64;

struct DirectoryVersion {
  ino_t Inode = 0;
  off_t Size = 0;
  timespec Modified{};
  timespec Changed{};

  bool operator==(const DirectoryVersion& other) const {
    return Inode == other.Inode && Size == other.Size && Modified.tv_sec == other.Modified.tv_sec &&
           Modified.tv_nsec == other.Modified.tv_nsec && Changed.tv_sec == other.Changed.tv_sec &&
           Changed.tv_nsec == other.Changed.tv_nsec;
  }
};

std::optional<DirectoryVersion> VersionOf(const std::string& directory) {
  struct stat status = {};
  if (stat(directory.c_str(), &status) != 0) return std::nullopt;
  return DirectoryVersion{status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

struct Spellings {
  std::string Least;
  size_t Count = 0;
};

struct KnownNames {
  DirectoryVersion Version;
  std::unordered_map<std::string, Spellings> ByUpperCase;
};

std::mutex known_mutex;
std::unordered_map<std::string, KnownNames> known;  // by the directory's real path

constexpr size_t kGuidLength = 32;
constexpr size_t kSuffixLength = 4;  // with its dot

void AddSpelling(std::unordered_map<std::string, Spellings>& names, std::string_view name) {
  Spellings& spellings = names[ToUpper(name)];
  if (spellings.Count++ == 0 || name < spellings.Least) spellings.Least = name;
}

// False when what is left is not known without a listing.
bool RemoveSpelling(std::unordered_map<std::string, Spellings>& names, std::string_view name) {
  const auto found = names.find(ToUpper(name));
  if (found == names.end()) return false;
  if (--found->second.Count == 0) {
    names.erase(found);
    return true;
  }
  return found->second.Least != name;
}

bool Exists(const std::string& real_path) {
  struct stat status = {};
  return lstat(real_path.c_str(), &status) == 0;
}

}  // namespace

bool IsServerMadeName(std::string_view name) {
  if (name.size() <= kSuffixLength || name[name.size() - kSuffixLength] != '.') return false;
  const std::string_view stem = name.substr(0, name.size() - kSuffixLength);
  return stem.front() == '_' || (stem.size() == kGuidLength && std::ranges::all_of(stem, IsHexDigit));
}

std::optional<std::string> FindSpellingByListing(const std::string& directory, std::string_view name) {
  // The version goes first, so that a change made during the listing moves the directory past it.
  const std::optional<DirectoryVersion> version = VersionOf(directory);
  const std::string upper = ToUpper(name);
  if (version) {
    const std::lock_guard lock(known_mutex);
    const auto found = known.find(directory);
    if (found != known.end() && found->second.Version == *version) {
      const auto spelling = found->second.ByUpperCase.find(upper);
      if (spelling == found->second.ByUpperCase.end()) return std::nullopt;
      return spelling->second.Least;
    }
  }

  KnownNames listed{version.value_or(DirectoryVersion{})};
  size_t entries = 0;
  system_calls::ForEachEntry(directory + '/', [&](int, const char* entry, unsigned char) {
    ++entries;
    if (!IsServerMadeName(entry)) AddSpelling(listed.ByUpperCase, entry);
  });
  const auto spelling = listed.ByUpperCase.find(upper);
  std::optional<std::string> found;
  if (spelling != listed.ByUpperCase.end()) found = spelling->second.Least;

  if (version && entries >= kKeptFromEntries) {
    const std::lock_guard lock(known_mutex);
    if (known.size() >= kMaxDirectories && !known.contains(directory)) known.clear();
    known.insert_or_assign(directory, std::move(listed));
  }
  return found;
}

EntryChange::EntryChange(std::string_view real_path) : real_path_(real_path) {
  const std::string directory(GetParentFromPath(real_path_));
  {
    const std::lock_guard lock(known_mutex);
    if (!known.contains(directory)) return;
  }
  const std::optional<DirectoryVersion> before = VersionOf(directory);
  existed_ = Exists(real_path_);
  const std::lock_guard lock(known_mutex);
  const auto found = known.find(directory);
  known_ = before && found != known.end() && found->second.Version == *before;
}

EntryChange::~EntryChange() {
  if (!known_) return;
  const std::string directory(GetParentFromPath(real_path_));
  const std::string_view name = GetFileNameFromPath(real_path_);
  const std::optional<DirectoryVersion> after = VersionOf(directory);
  const bool exists = Exists(real_path_);

  const std::lock_guard lock(known_mutex);
  const auto found = known.find(directory);
  if (found == known.end()) return;
  auto& names = found->second.ByUpperCase;
  const bool server_made = IsServerMadeName(name);
  if (!server_made && exists && !existed_) AddSpelling(names, name);
  if (!after || (!server_made && existed_ && !exists && !RemoveSpelling(names, name))) {
    known.erase(found);
    return;
  }
  found->second.Version = *after;
}

}  // namespace ombrelin
