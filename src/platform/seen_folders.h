// The folders that one request has found, so that it looks at each of them once.
#pragma once

#include <string>
#include <string_view>

namespace ombrelin {

/// While one lives on a thread, a folder that the thread found there is taken to be there until the scope ends or
/// the thread removes or moves any folder. On a network file system each look at a path is a trip to the server,
/// and a request asks after its mailbox's folders several times. A folder that another machine removes meanwhile
/// makes the request's later operations in it fail, as they would have a moment later. A scope opened inside
/// another adds nothing to it.
class SeenFoldersScope {
 public:
  SeenFoldersScope();
  ~SeenFoldersScope();
  SeenFoldersScope(const SeenFoldersScope&) = delete;
  SeenFoldersScope& operator=(const SeenFoldersScope&) = delete;

 private:
  bool opened_ = false;
};

/// Whether the thread's scope holds `real_path` as a folder found there. Always false outside a scope.
bool IsSeenFolder(std::string_view real_path);

/// Notes a real path that the system has just described as a folder; nothing outside a scope.
void NoteSeenFolder(std::string_view real_path);

/// Forgets what the thread's scope holds, after a folder was removed or moved.
void ForgetSeenFolders();

}  // namespace ombrelin
