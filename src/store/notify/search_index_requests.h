// Work for the search indexing service: a journal of changes for each mailbox, and a queue of the
// mailboxes that have some. Nothing here touches the disk while the setting is off.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace ombrelin {

/// The setting "Mailbox Search Indexing Enabled".
bool MailboxSearchIndexingEnabled();

/// Journals a change of category "Item" or "Folder", one line for each value, and queues the
/// mailbox. When that fails the mailbox's index is marked for rebuilding instead. An empty
/// postoffice, mailbox, action or folder records nothing.
void RecordSearchIndexUpdateOperation(std::string_view category, std::string_view postoffice, std::string_view mailbox,
                                      std::string_view action, std::string_view folder,
                                      std::span<const std::string> values);

/// The same with exactly one value.
void RecordSearchIndexUpdateOperation(std::string_view category, std::string_view postoffice, std::string_view mailbox,
                                      std::string_view action, std::string_view folder, std::string_view value);

/// Journals a change of a folder; `second_folder`, such as its new name, may be empty.
void RecordSearchIndexFolderUpdateOperation(std::string_view postoffice, std::string_view mailbox,
                                            std::string_view action, std::string_view folder,
                                            std::string_view second_folder);

/// Marks the mailbox's index as one that must be rebuilt.
void MarkMailboxSearchIndexDirty(std::string_view postoffice, std::string_view mailbox);

/// Whether the indexing service has built anything for the mailbox yet.
bool MailboxSearchIndexExists(std::string_view postoffice, std::string_view mailbox);

/// Queues the mailbox for an update, or for initialisation when it has no index. False when the
/// request could not be written.
[[nodiscard]] bool QueueMailboxSearchIndexRequest(std::string_view postoffice, std::string_view mailbox);

}  // namespace ombrelin
