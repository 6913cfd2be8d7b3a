#include "platform/seen_folders.h"

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "platform/directory_names.h"
#include "platform/paths.h"

namespace ombrelin {
namespace {

// A walk through a deep tree of folders keeps no more than these, so that it never runs out of descriptors.
constexpr size_t kMostDescriptors = 32;

struct Seen {
  std::unordered_set<std::string> Folders{};
  bool KeepsDescriptors = false;
  std::string Data{};  ///< the data folder, where walks below it bring current attributes
  std::unordered_map<std::string, int> Descriptors{};

  Seen(bool keeps_descriptors, std::string data) : KeepsDescriptors(keeps_descriptors), Data(std::move(data)) {}
  Seen(const Seen&) = delete;
  Seen& operator=(const Seen&) = delete;
  ~Seen() { CloseAll(); }

  void CloseAll() {
    for (const auto& [folder, descriptor] : Descriptors) close(descriptor);
    Descriptors.clear();
  }

  // The descriptor of `folder`, opened from the nearest one kept above it; below the data folder one segment at a
  // time, so that each folder on the way is kept for the request's other paths. -1 where it cannot be opened.
  int Open(std::string_view folder) {
    if (const auto kept = Descriptors.find(std::string(folder)); kept != Descriptors.end()) return kept->second;
    if (Descriptors.size() >= kMostDescriptors) return -1;
    size_t start = folder.rfind('/');
    int base = -1;
    for (; start != std::string_view::npos && start > 0; start = folder.rfind('/', start - 1)) {
      if (const auto kept = Descriptors.find(std::string(folder.substr(0, start))); kept != Descriptors.end()) {
        base = kept->second;
        break;
      }
    }
    if (base < 0) {
      // Nothing above it is kept: the data folder is opened by its path, or the whole folder where it lies outside.
      const std::string data = DataFolder();
      const bool below_data = folder.size() > data.size() && folder.starts_with(data) && folder[data.size()] == '/';
      start = below_data ? data.size() : folder.size();
      base = Keep(folder.substr(0, start), AT_FDCWD, std::string(folder.substr(0, start)).c_str());
      if (base < 0) return -1;
    }
    while (start < folder.size()) {
      const size_t end = std::min(folder.find('/', start + 1), folder.size());
      base = Keep(folder.substr(0, end), base, std::string(folder.substr(start + 1, end - start - 1)).c_str());
      if (base < 0) return -1;
      start = end;
    }
    return base;
  }

  int Keep(std::string_view folder, int base, const char* name) {
    if (Descriptors.size() >= kMostDescriptors) return -1;
    const int descriptor = openat(base, name, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) Descriptors.emplace(folder, descriptor);
    return descriptor;
  }
};

thread_local std::unique_ptr<Seen> seen;

}  // namespace

SeenFoldersScope::SeenFoldersScope(Descriptors descriptors) : opened_(!seen) {
  if (!opened_) return;
  std::string data = DataFolder();
  const bool shared = IsOnSharedFileSystem(data);
  if (!shared || !LookupsBringAttributes(data)) data.clear();
  seen = std::make_unique<Seen>(descriptors == Descriptors::Always || shared, std::move(data));
}

SeenFoldersScope::~SeenFoldersScope() {
  if (opened_) seen.reset();
}

bool IsSeenFoldersScopeOpen() { return seen != nullptr; }

bool IsSeenFolder(std::string_view real_path) { return seen && seen->Folders.contains(std::string(real_path)); }

void NoteSeenFolder(std::string_view real_path) {
  if (seen) seen->Folders.emplace(real_path);
}

void ForgetSeenFolders() {
  if (!seen) return;
  seen->Folders.clear();
  seen->CloseAll();
}

PathAt InSeenFolder(const std::string& real_path) {
  const PathAt whole = {.Directory = AT_FDCWD, .Name = real_path.c_str()};
  if (!seen || !seen->KeepsDescriptors) return whole;
  const size_t last = real_path.find_last_not_of('/');
  const size_t slash = last == std::string::npos ? std::string::npos : real_path.rfind('/', last);
  if (slash == std::string::npos || slash == 0) return whole;
  const int directory = seen->Open(std::string_view(real_path).substr(0, slash));
  if (directory < 0) return whole;
  return {.Directory = directory, .Name = real_path.c_str() + slash + 1};
}

int KeptFolderDescriptor(std::string_view real_path) {
  if (!seen || !seen->KeepsDescriptors) return -1;
  const auto kept = seen->Descriptors.find(std::string(real_path));
  return kept == seen->Descriptors.end() ? -1 : kept->second;
}

void KeepFolderDescriptor(std::string_view real_path, int descriptor) {
  const bool kept = seen && seen->KeepsDescriptors && seen->Descriptors.size() < kMostDescriptors &&
                    seen->Descriptors.emplace(real_path, descriptor).second;
  if (!kept) close(descriptor);
}

bool WalkBringsAttributes(std::string_view real_path) {
  if (!seen || !seen->KeepsDescriptors || seen->Data.empty()) return false;
  const std::string_view data = seen->Data;
  const std::string_view trimmed = real_path.substr(0, real_path.find_last_not_of('/') + 1);
  const std::string_view name = trimmed.substr(trimmed.rfind('/') + 1);
  // "." and ".." name folders that the walk has already passed, and asks nothing about.
  return trimmed.size() > data.size() + 1 && trimmed.starts_with(data) && trimmed[data.size()] == '/' && name != "." &&
         name != "..";
}

}  // namespace ombrelin
