#include "protocols/activesync/commands/get_attachment.h"

#include "formats/mime/message_parser.h"
#include "foundation/errors.h"
#include "http/plain_answers.h"
#include "protocols/activesync/activesync_settings.h"
#include "protocols/activesync/commands/folder_items.h"
#include "protocols/activesync/items/file_reference.h"

namespace ombrelin {

std::optional<BodySection> FetchMessagePart(const DeviceIdentity& user, std::string_view file_reference) {
  if (!AllowAttachments()) return std::nullopt;
  const std::optional<MessagePartQualifier> part = MessagePartQualifier::GetFromBase64(file_reference);
  if (!part) return std::nullopt;
  const std::optional<SyncFolder> folder = LocateSyncFolder(user, part->Folder);
  const std::optional<std::string> path = folder ? GetFolderItemPath(*folder, part->MessageId) : std::nullopt;
  if (!path) return std::nullopt;
  return GetAttachment_Ex(*path, part->PartNumber, BodyDecoding::Keep);
}

HandlerResult AS_Cmd_GetAttachment(AS_HTTPRequest& request, AS_HTTPResponse& response) {
  return Reported([&] {
    const std::optional<std::string_view> name = request.GetArgument("AttachmentName");
    const std::optional<BodySection> part = name ? FetchMessagePart(request.Identity, *name) : std::nullopt;
    // An empty 200 would leave the device with an empty file in place of the attachment.
    if (!part) {
      response.SetPreparedResponse(TQ_HTTP_Response(nullptr, kHttpNotFound));
      return HandlerResult::Handled;
    }
    response.SetRawBody(part->GetBinaryData(), part->ContentType);
    return HandlerResult::Handled;
  });
}

}  // namespace ombrelin
