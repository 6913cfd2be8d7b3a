/*
 * Resolves the request's URL to a folder, message id and directory, and notes the first two in the
 * record, where HTTPMsgGET finds its entity tag.
 */
#include "protocols/dav/httpmail/message_request.h"

#include "platform/paths.h"
#include "protocols/dav/httpmail/httpmail_urls.h"

namespace ombrelin {

std::string MessageRequest::Path() const { return MessageId.empty() ? std::string() : JoinPath(Directory, MessageId); }

std::optional<MessageRequest> GetMessageRequest(MESSAGECOMMANDPACK& command) {
  auto folder = GetRFPFromFolderRequest(command);
  auto id = GetMessageIDFromMessageRequest(command.RequestURI);
  if (!folder || !id || command.Mailbox.empty()) return std::nullopt;
  auto directory = GetHTTPMailFolderPath(command, *folder);
  if (!directory) return std::nullopt;
  // The record copies both names before the moves below take them away.
  command.ItemData = {*folder, *id};
  return MessageRequest{std::move(*folder), std::move(*id), std::move(*directory)};
}

}  // namespace ombrelin
