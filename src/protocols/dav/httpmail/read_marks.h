// The read mark of a message, which lives in its folder's index beside the other flags, so that every protocol reads
// and writes the same one. A message file's "X-Read:" line only says how its row starts out.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/ascii.h"
#include "platform/file_status.h"

namespace ombrelin {

/// The marks of one folder as its index holds them now.
class ReadMarks {
 public:
  /// A folder whose index cannot be had shows what the files say.
  ReadMarks(std::string_view postoffice, std::string_view mailbox, std::string_view folder);

  /// Whether the message has been read. `in_file` is what its file says, which holds until the index has its row.
  bool IsRead(std::string_view message_id, bool in_file) const;

 private:
  std::unordered_map<std::string, bool, HashNoCase, EqualNoCase> read_;
};

/// Marks the messages (each id followed by CR LF) of the folder as read or unread, and announces the change as every
/// writer of flags does. The error when the index could not be changed.
FileStatus SetReadStatus(std::string_view postoffice, std::string_view mailbox, std::string_view folder,
                         std::string_view ids, bool read);

}  // namespace ombrelin
