/*
 * Turns a message's body sections into the attachment elements of a sync response, giving a name
 * even to parts that have none.
 */
#include "protocols/activesync/items/attachment_list.h"

#include "foundation/encoded_words.h"
#include "foundation/strings.h"
#include "protocols/activesync/activesync_settings.h"
#include "protocols/activesync/items/file_reference.h"

namespace ombrelin {
namespace {

std::string DisplayNameOf(const BodySection& part) {
  // The encoded name is decoded first, so one that decodes to nothing also gets the fallback:
  // "attachment.eml" for an enclosed message, "attachment" for the rest.
  std::string name = RemoveQPMarkup(part.DisplayName);
  if (!name.empty()) return name;
  return EqualsNoCase(part.ContentType, "message/rfc822") ? "attachment.eml" : "attachment";
}

}  // namespace

void AS_ListAttachments(AS_Writer& xml, const std::vector<BodySection>& attachments, std::string_view folder,
                        std::string_view message_id) {
  if (!AllowAttachments() || attachments.empty()) return;
  const auto list = xml.Nest("AirSyncBase:Attachments");
  for (const BodySection& part : attachments) {
    const auto attachment = xml.Nest("AirSyncBase:Attachment");
    AS_WriteProp(xml, "AirSyncBase:DisplayName", DisplayNameOf(part));
    // The part index tells apart attachments of the same message, whose folder and id are equal.
    const MessagePartQualifier reference{std::string(folder), std::string(message_id), part.PartIndex};
    AS_WriteProp(xml, "AirSyncBase:FileReference", reference.ToFileReference());
    xml.Element("AirSyncBase:Method", 1);
    xml.Element("AirSyncBase:EstimatedDataSize", part.Size);
    // A part with a content id is reported as inline, since a body can refer to it by that id.
    if (!part.ContentId.empty()) {
      AS_WriteProp(xml, "AirSyncBase:ContentId", part.ContentId);
      xml.Element("AirSyncBase:IsInline", 1);
    }
  }
}

}  // namespace ombrelin
