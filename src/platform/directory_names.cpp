#include "platform/directory_names.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/ascii.h"
#include "platform/file_system.h"
#include "platform/system_calls.h"

namespace ombrelin {
namespace {

constexpr size_t kKeptFrom = 256;  // entries: a smaller directory is listed in a few microseconds
constexpr size_t kMostKept = 16;   // directories, the least recently used going first
constexpr uint32_t kFollowed =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr uint32_t kGone = IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;

/// Every spelling, under its upper case form.
using Names = std::unordered_multimap<std::string, std::string>;

void AddName(Names& names, std::string_view name) { names.emplace(ToUpper(name), name); }

void RemoveName(Names& names, std::string_view name) {
  const auto [first, last] = names.equal_range(ToUpper(name));
  const auto found = std::find_if(first, last, [&](const auto& entry) { return entry.second == name; });
  if (found != last) names.erase(found);
}

std::optional<std::string> FirstSpelling(const Names& names, std::string_view name) {
  const auto [first, last] = names.equal_range(ToUpper(name));
  if (first == last) return std::nullopt;
  return std::min_element(first, last, [](const auto& a, const auto& b) { return a.second < b.second; })->second;
}

bool ListInto(const std::string& directory, Names& names, std::optional<FileInfo>* version = nullptr) {
  const auto add = [&](int, const char* entry, unsigned char) {
    if (std::strcmp(entry, ".") != 0 && std::strcmp(entry, "..") != 0) AddName(names, entry);
  };
  return static_cast<bool>(system_calls::ForEachEntry(directory + '/', add, version));
}

enum class FileSystemKind { Local, Fuse, OtherShared };

// File systems whose directories other machines change too, of which this machine's notices say nothing.
std::optional<FileSystemKind> KindOf(const std::string& directory) {
  constexpr long kFuse = 0x65735546;
  constexpr long kNfs = 0x6969;
  constexpr long kCifs = static_cast<long>(0xFF534D42);
  constexpr long kSmb2 = static_cast<long>(0xFE534D42);
  struct statfs status {};
  if (statfs(directory.c_str(), &status) != 0) return std::nullopt;
  const long type = static_cast<long>(status.f_type);
  if (type == kFuse) return FileSystemKind::Fuse;
  return type == kNfs || type == kCifs || type == kSmb2 ? FileSystemKind::OtherShared : FileSystemKind::Local;
}

// Learnt once for each directory; one that cannot be checked counts as shared, so that nothing is kept for it.
FileSystemKind LearntKindOf(const std::string& real_directory) {
  constexpr size_t kMostLearnt = 4096;
  static std::mutex mutex;
  static std::unordered_map<std::string, FileSystemKind>& learnt = *new std::unordered_map<std::string, FileSystemKind>;
  {
    const std::lock_guard lock(mutex);
    if (const auto found = learnt.find(real_directory); found != learnt.end()) return found->second;
  }
  const std::optional<FileSystemKind> kind = KindOf(real_directory);
  if (!kind) return FileSystemKind::OtherShared;
  const std::lock_guard lock(mutex);
  if (learnt.size() >= kMostLearnt) learnt.clear();
  learnt.emplace(real_directory, *kind);
  return *kind;
}

/// The names of a directory on a shared file system, good while it stays at the version seen before the listing.
struct Versioned {
  FileInfo Version{};
  Names Entries{};
  uint64_t LastUse = 0;
};

struct Kept {
  std::string Directory{};
  dev_t Device = 0;
  ino_t Inode = 0;
  Names Entries{};
  uint64_t LastUse = 0;
};

// A directory whose parent moves has no notice of its own, and another may then take its path.
bool IsStill(const Kept& kept) {
  struct stat status {};
  return stat(kept.Directory.c_str(), &status) == 0 && status.st_dev == kept.Device && status.st_ino == kept.Inode;
}

class KeptDirectories {
 public:
  std::optional<std::string> Find(const std::string& directory, std::string_view name, bool& listed) {
    const std::lock_guard lock(mutex_);
    ReadNotices();
    listed = true;
    if (const auto watch = by_directory_.find(directory); watch != by_directory_.end()) {
      Kept& kept = by_watch_.at(watch->second);
      if (IsStill(kept)) {
        kept.LastUse = ++uses_;
        return FirstSpelling(kept.Entries, name);
      }
      Forget(watch->second);
    }
    if (const auto versioned = by_version_.find(directory); versioned != by_version_.end()) {
      if (IsCurrent(directory, versioned->second)) {
        versioned->second.LastUse = ++uses_;
        return FirstSpelling(versioned->second.Entries, name);
      }
      by_version_.erase(versioned);
    }
    // The version comes through the listing's own descriptor: one look at the path, not two.
    std::optional<FileInfo> version;
    Names names;
    listed = ListInto(directory, names, &version);
    std::optional<std::string> found = FirstSpelling(names, name);
    if (listed && names.size() >= kKeptFrom) {
      if (!IsOnSharedFileSystem(directory)) {
        Keep(directory);
      } else if (version) {
        KeepVersioned(directory, {.Version = *version, .Entries = std::move(names), .LastUse = ++uses_});
      }
    }
    return found;
  }

 private:
  // A directory that another machine may change is followed by its version instead, taken before the listing: a
  // change there moves its times. A version that had not settled when it was seen may hide a change made in the
  // same tick, and is not trusted.
  static bool IsCurrent(const std::string& directory, const Versioned& kept) {
    const auto now = system_calls::Describe(directory);
    return now && now->SameVersion(kept.Version) && IsSettledVersion(kept.Version);
  }

  void KeepVersioned(const std::string& directory, Versioned kept) {
    if (by_version_.size() >= kMostKept) {
      by_version_.erase(
          std::ranges::min_element(by_version_, {}, [](const auto& entry) { return entry.second.LastUse; }));
    }
    by_version_.insert_or_assign(directory, std::move(kept));
  }

  // The watch comes before the listing, so that every change after the listing has a notice; the directory must
  // be the same one before the watch and after the listing.
  void Keep(const std::string& directory) {
    struct stat status {};
    if (!OpenNotices() || stat(directory.c_str(), &status) != 0) return;
    const int watch = inotify_add_watch(notices_, directory.c_str(), kFollowed);
    // The same directory under another path shares its watch, which must stay.
    if (watch < 0 || by_watch_.contains(watch)) return;
    Kept kept{.Directory = directory, .Device = status.st_dev, .Inode = status.st_ino, .LastUse = ++uses_};
    if (!ListInto(directory, kept.Entries) || !IsStill(kept)) {
      inotify_rm_watch(notices_, watch);
      return;
    }
    by_directory_[directory] = watch;
    by_watch_[watch] = std::move(kept);
    if (by_watch_.size() > kMostKept) {
      Forget(std::ranges::min_element(by_watch_, {}, [](const auto& entry) { return entry.second.LastUse; })->first);
    }
  }

  bool OpenNotices() {
    if (!tried_) notices_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    tried_ = true;
    return notices_ >= 0;
  }

  void Forget(int watch) {
    const auto kept = by_watch_.find(watch);
    if (kept == by_watch_.end()) return;
    by_directory_.erase(kept->second.Directory);
    by_watch_.erase(kept);
    inotify_rm_watch(notices_, watch);
  }

  void ForgetAll() {
    while (!by_watch_.empty()) Forget(by_watch_.begin()->first);
  }

  void ReadNotices() {
    if (notices_ < 0 || by_watch_.empty()) return;
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
      const ssize_t length = read(notices_, buffer, sizeof buffer);
      if (length <= 0) return;
      for (ssize_t at = 0; at < length;) {
        const auto* notice = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + notice->len);
        Apply(*notice);
      }
    }
  }

  void Apply(const inotify_event& notice) {
    // Notices were lost: what is kept can no longer be trusted.
    if (notice.mask & IN_Q_OVERFLOW) return ForgetAll();
    const auto kept = by_watch_.find(notice.wd);
    if (kept == by_watch_.end()) return;
    if (notice.mask & kGone) return Forget(notice.wd);
    const std::string_view name = notice.len > 0 ? std::string_view(notice.name) : std::string_view();
    if (name.empty()) return;
    if (notice.mask & (IN_CREATE | IN_MOVED_TO)) AddName(kept->second.Entries, name);
    if (notice.mask & (IN_DELETE | IN_MOVED_FROM)) RemoveName(kept->second.Entries, name);
  }

  std::mutex mutex_;
  int notices_ = -1;
  bool tried_ = false;
  uint64_t uses_ = 0;
  std::unordered_map<int, Kept> by_watch_;
  std::unordered_map<std::string, int> by_directory_;
  std::unordered_map<std::string, Versioned> by_version_;
};

}  // namespace

bool IsOnSharedFileSystem(const std::string& real_directory) {
  return LearntKindOf(real_directory) != FileSystemKind::Local;
}

bool LookupsBringAttributes(const std::string& real_directory) {
  return LearntKindOf(real_directory) == FileSystemKind::Fuse;
}

std::optional<std::string> FindSpellingInDirectory(const std::string& real_directory, std::string_view name,
                                                   bool* found) {
  // Never destroyed: a thread may still look for a name while the process ends.
  static KeptDirectories& kept = *new KeptDirectories;
  bool listed = false;
  auto spelling = kept.Find(real_directory, name, listed);
  if (found) *found = listed;
  return spelling;
}

}  // namespace ombrelin
