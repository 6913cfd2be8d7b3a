#include "platform/seen_folders.h"

#include <memory>
#include <unordered_set>

namespace ombrelin {
namespace {

struct Seen {
  std::unordered_set<std::string> Folders{};
};

thread_local std::unique_ptr<Seen> seen;

}  // namespace

SeenFoldersScope::SeenFoldersScope() : opened_(!seen) {
  if (opened_) seen = std::make_unique<Seen>();
}

SeenFoldersScope::~SeenFoldersScope() {
  if (opened_) seen.reset();
}

bool IsSeenFolder(std::string_view real_path) { return seen && seen->Folders.contains(std::string(real_path)); }

void NoteSeenFolder(std::string_view real_path) {
  if (seen) seen->Folders.emplace(real_path);
}

void ForgetSeenFolders() {
  if (seen) seen->Folders.clear();
}

}  // namespace ombrelin
