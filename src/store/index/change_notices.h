// Announcing changes of items to those who watch their folders.
#pragma once

#include <string_view>

#include "store/index/copy_items.h"
#include "store/notify/notification_text.h"
#include "store/notify/notify_clients.h"

namespace ombrelin {

/// One notice. `sender` says who sends it, as `{.Protocol = "HTTPMAIL"}`; the server, the folder and the text are
/// filled in here. A change of messages that names none is done without a notice.
NotifyResult GenerateNotifications(const StoreChange& change, ClientNotification sender);

enum class CopyNotices { Failed = 0, Sent = 1, PartlySent = 2 };

/// Announces the new items of a copy or move, and for a move their removal from the source.
CopyNotices GenerateNotifications(const StoreCopyData& copy, const ClientNotification& sender,
                                  FailedTransfers failed = FailedTransfers::Exclude);

struct DirectInsertionOptions {
  std::string_view Flags{};  ///< see StoreIndex_InsertItem
  bool IssueCommit = false;  ///< first ask the processes that cache the folder to write it
  bool SendNotificationToClients = true;
};

enum class DirectInsertion { FolderAlreadyFlagged = 0, Handled = 4 };

struct DirectInsertionResult {
  DirectInsertion Outcome = DirectInsertion::Handled;
  bool Inserted = false;  ///< otherwise the folder is flagged, and its next reader finds the item
};

/// Indexes and announces an item whose file has just been put into a mail folder. Only the action "ADD" inserts.
DirectInsertionResult GenerateDirectIndexNotification(const StoreChange& change,
                                                      const DirectInsertionOptions& options = {});

}  // namespace ombrelin
