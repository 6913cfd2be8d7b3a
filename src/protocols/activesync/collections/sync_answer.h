// The answer to a Sync, whether it is given at once or when a wait ends. For a wait:
//
//     SyncAnswer answer(response, scope, SyncTiming::Deferred);
//     answer.Write();
//     answer.Commit();
//     event_response.IssueResponse();
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "protocols/activesync/body_writer.h"

namespace ombrelin {

class AS_HTTPResponse;

/// Of a whole answer, a collection or a command of the device.
enum class SyncStatus {
  Success = 1,
  InvalidSyncKey = 3,
  ServerError = 5,
  Conflict = 7,
  ObjectNotFound = 8,
  FolderHierarchyChanged = 12,
  IncompleteRequest = 13,
  Retry = 16,
};

/// What a Sync asks about, and what a wait keeps of it. The rest is in the request.
struct SyncScope {
  std::vector<std::string> CollectionIds{};
  bool IsPartial = false;
  int GlobalWindowSize = 0;
};

enum class SyncTiming { Immediate, Deferred };

class CollectionSyncData;

/// When a committed answer's folders count as seen up to what it sent.
enum class LastChange { WithCommit, WhenDelivered };

/// Holds the locks of its collections for as long as it lives, so that the device's next request finds them committed.
/// It is made, used and destroyed on one thread, and the ping manager is not called meanwhile.
class SyncAnswer {
 public:
  /// Applies the device's commands, unless deferred, and gathers the server's changes. It may throw.
  SyncAnswer(AS_HTTPResponse& response, const SyncScope& scope, SyncTiming timing);
  ~SyncAnswer();

  /// Whether there is anything that the device must see.
  bool HasNews() const;

  /// Makes it the response's body. A deferred answer always has one.
  void Write();

  /// Records the answer as the device's, on the disk too, and announces what the device changed. Without it the
  /// server's changes count as not sent. Every answer is committed before it leaves: one that is lost is asked for
  /// again with the same key, and given again. With `WhenDelivered`, the folders count as seen only after
  /// `CommitLastChange`, so that a lost answer still has a waiting Ping woken for them.
  void Commit(LastChange last_change = LastChange::WithCommit);

  /// For an answer committed with `WhenDelivered`, once the device has it.
  void CommitLastChange();

 private:
  AS_HTTPResponse& response_;
  const SyncTiming timing_;
  SyncStatus status_ = SyncStatus::Success;
  AS_Writer collections_xml_;
  std::vector<std::unique_ptr<CollectionSyncData>> collections_;
};

}  // namespace ombrelin
