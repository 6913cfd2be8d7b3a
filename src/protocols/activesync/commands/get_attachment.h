// GetAttachment: an attachment as the whole body of the answer, for clients before 12.0.
#pragma once

#include <optional>
#include <string_view>

#include "formats/mime/body_section.h"
#include "protocols/activesync/response.h"

namespace ombrelin {

/// The part that a file reference names, still encoded. Nothing when attachments are not served, or the reference
/// does not decode, names a folder that the user may not reach or an item that is not there.
std::optional<BodySection> FetchMessagePart(const DeviceIdentity& user, std::string_view file_reference);

/// Answers the attachment of the argument "AttachmentName", decoded, with its content type; 404 when there is none.
HandlerResult AS_Cmd_GetAttachment(AS_HTTPRequest& request, AS_HTTPResponse& response);

}  // namespace ombrelin
