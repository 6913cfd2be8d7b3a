// The folder and message that an HTTPMail request names, taken from its URL and checked once.
#pragma once

#include <optional>
#include <string>

#include "http/request_record.h"

namespace ombrelin {

struct MessageRequest {
  std::string Folder;     ///< decoded; may be empty
  std::string MessageId;  ///< may be empty
  std::string Directory;  ///< the folder's, or the public store's
  /// The message's file; empty without a message id.
  std::string Path() const;
};

/// Nothing when a name is refused. Fills the record's item fields.
std::optional<MessageRequest> GetMessageRequest(MESSAGECOMMANDPACK& command);

}  // namespace ombrelin
