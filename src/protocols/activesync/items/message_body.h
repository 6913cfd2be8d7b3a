// The body of a mail or a text message: which one a device gets, how much of it, and how it is written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/mime/message_parser.h"
#include "protocols/activesync/items/conversion_modes.h"

namespace ombrelin {

struct MessageBody {
  AS_BodyType Type = AS_BodyType::PlainText;
  std::string Data{};
  /// That of `Data`; empty when it is decoded already.
  std::string TransferEncoding{};
};

/// Whether a device that asked for whole messages gets one that has no "MIME-Version" header.
enum class MimeWithoutHeader { Refused, ForOutlook };

/// The whole message when the device always wants MIME and asked for it, else the HTML or plain-text body, as the
/// device prefers, made from the other kind when the message has only that. Nothing when the message has neither.
std::optional<MessageBody> SelectMessageBody(const MessageParser& message, const ItemFetch& fetch,
                                             MimeWithoutHeader rule);

/// How much of a body of some type a device gets.
struct BodyTruncation {
  std::optional<std::uint32_t> Size{};
  bool AllOrNone = false;
  /// Characters of the message's text to send beside the body; 0 for none.
  int Preview = 0;
};

/// The device's preference for the type, its MIME truncation for a whole message, and the server's settings for a
/// type that the device did not ask for.
BodyTruncation ChooseBodyTruncation(const DeviceOptions& options, AS_BodyType type);

/// At most that many characters of a UTF-8 text.
std::string_view CutToCharacters(std::string_view text, int characters);

/// Writes the "AirSyncBase:Body" element, cut as `truncation` says unless the fetch wants it whole. Where the request
/// takes multipart answers and a response is given, the data becomes a part of it. The request's dump notes the sizes.
void AS_WriteMessageBody(AS_Writer& xml, const MessageBody& body, const BodyTruncation& truncation,
                         std::string_view preview, const ItemFetch& fetch);

}  // namespace ombrelin
