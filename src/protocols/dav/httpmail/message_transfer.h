// Moving and copying message files between the caller's folders, as the single and batch methods do.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "http/request_record.h"
#include "platform/file_status.h"

namespace ombrelin {

enum class TransferKind { Move, Copy };

/// Announces a change ("ADD" or "DEL") of a message file of a folder, unless public, so that whoever waits on the
/// folder need not wait for the next look.
void AnnounceMessageChange(const MESSAGECOMMANDPACK& command, std::string_view folder, std::string_view action,
                           std::string_view message_id);

/// Marks a folder whose message files were changed dirty, unless public, and announces the change.
void MarkFolderChanged(const MESSAGECOMMANDPACK& command, std::string_view folder, std::string_view action,
                       std::string_view message_id);

/// A move keeps other files as they are; a copy replaces a file of the same name. Marks both folders dirty, unless
/// public.
FileStatus TransferMessage(const MESSAGECOMMANDPACK& command, std::string_view from_folder, std::string_view to_folder,
                           std::string_view message_id, TransferKind kind);

}  // namespace ombrelin
