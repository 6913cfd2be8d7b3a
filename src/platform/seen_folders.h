// The folders that one request has found, so that it looks at each of them once.
#pragma once

#include <string>
#include <string_view>

namespace ombrelin {

/// While one lives on a thread, a folder that the thread found there is taken to be there until the scope ends or
/// the thread removes or moves any folder. On a network file system each look at a path is a trip to the server for
/// each of its folders, and a request asks after its mailbox's folders several times. There the scope therefore also
/// keeps a descriptor of each folder in which the thread's calls were made, and makes the next calls there relative to
/// it: one step from that folder instead of a walk from the root. On a local disk a walk costs less than the opening
/// and closing of the descriptors, and calls go by path. A folder that another machine removes meanwhile makes the
/// request's later operations in it fail, as they would have a moment later. A scope opened inside another adds
/// nothing to it.
class SeenFoldersScope {
 public:
  /// Where the scope keeps descriptors of folders: where the data folder lies on a network file system, or always.
  enum class Descriptors { WhereLookupsAreTrips, Always };

  explicit SeenFoldersScope(Descriptors descriptors = Descriptors::WhereLookupsAreTrips);
  ~SeenFoldersScope();
  SeenFoldersScope(const SeenFoldersScope&) = delete;
  SeenFoldersScope& operator=(const SeenFoldersScope&) = delete;

 private:
  bool opened_ = false;
};

/// Whether the thread is within a scope.
bool IsSeenFoldersScopeOpen();

/// Whether the thread's scope holds `real_path` as a folder found there. Always false outside a scope.
bool IsSeenFolder(std::string_view real_path);

/// Notes a real path that the system has just described as a folder; nothing outside a scope.
void NoteSeenFolder(std::string_view real_path);

/// Forgets what the thread's scope holds, after a folder was removed or moved.
void ForgetSeenFolders();

/// Where a call of the `*at` family on a real path goes: the descriptor of its folder and the last segment, or,
/// outside a scope and where the folder cannot be opened, `AT_FDCWD` and the whole path. `Name` points into the
/// path, which must outlive it; a trailing "/" stays on the name.
struct PathAt {
  int Directory;
  const char* Name;
};

/// Within a scope the folder is opened on its first use, one step from the nearest folder opened before.
PathAt InSeenFolder(const std::string& real_path);
PathAt InSeenFolder(std::string&&) = delete;

/// The descriptor that the thread's scope keeps of the folder `real_path` itself (without a trailing "/"), or -1.
/// Opens nothing.
int KeptFolderDescriptor(std::string_view real_path);

/// Hands the scope the `O_PATH` descriptor of the folder at `real_path`, which the thread has just opened, to name
/// the request's later calls in it; closed at once where the scope keeps none or no more.
void KeepFolderDescriptor(std::string_view real_path, int descriptor);

/// Whether, within the scope, the attributes that the walk to the last segment of `real_path` brought are current
/// (see `LookupsBringAttributes`), so that a look there needs no second trip for them. Only below the data folder:
/// the data folder itself may be a mount's root, which no walk asks the server about.
bool WalkBringsAttributes(std::string_view real_path);

}  // namespace ombrelin
