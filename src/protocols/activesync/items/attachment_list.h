// The attachments of a message as a device sees them: names, sizes and the references by which it fetches them.
#pragma once

#include <string_view>
#include <vector>

#include "formats/mime/body_section.h"
#include "protocols/activesync/body_writer.h"

namespace ombrelin {

/// Writes "AirSyncBase:Attachments" when attachments are served and there are any. `folder` and `message_id` name the
/// message in the file references.
void AS_ListAttachments(AS_Writer& xml, const std::vector<BodySection>& attachments, std::string_view folder,
                        std::string_view message_id);

}  // namespace ombrelin
