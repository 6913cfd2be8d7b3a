#include "protocols/activesync/items/message_body.h"

#include "foundation/strings.h"
#include "foundation/transfer_encoding.h"
#include "protocols/activesync/activesync_settings.h"
#include "protocols/activesync/protocol_versions.h"
#include "protocols/activesync/request.h"
#include "protocols/activesync/response.h"

namespace ombrelin {
namespace {

// A client that takes whole messages even when they do not say that they are MIME.
constexpr std::string_view kOutlookDeviceType = "WindowsOutlook15";
constexpr int kMimeDataTag = 0x36;  // Email:MIMEData, which only versions without body preferences know

// A 2.5 device has no body preferences: its MIME support alone asks for whole messages.
bool SpeaksMimeData(const AS_HTTPRequest& request) {
  return NamespaceIsSupported(request, AS_CodePage::Email, kMimeDataTag);
}

bool WantsWholeMessage(const MessageParser& message, const ItemFetch& fetch, MimeWithoutHeader rule) {
  if (fetch.Options.MimeSupport != AS_MimeSupport::Always) return false;
  if (!fetch.Options.BodyTypeIsSupported(AS_BodyType::Mime) && !SpeaksMimeData(fetch.Request)) return false;
  return ContainsNoCase(message.Message().Fetch_Header(), "MIME-Version:") ||
         (rule == MimeWithoutHeader::ForOutlook && fetch.Request.Line.DeviceType == kOutlookDeviceType);
}

std::optional<AS_BodyType> OtherTextType(AS_BodyType type) {
  if (type == AS_BodyType::PlainText) return AS_BodyType::Html;
  if (type == AS_BodyType::Html) return AS_BodyType::PlainText;
  return std::nullopt;
}

}  // namespace

std::optional<MessageBody> SelectMessageBody(const MessageParser& message, const ItemFetch& fetch,
                                             MimeWithoutHeader rule) {
  if (WantsWholeMessage(message, fetch, rule)) return MessageBody{AS_BodyType::Mime, message.GetContent()};
  const SectionKind wanted =
      fetch.Options.BodyTypeIsSupported(AS_BodyType::Html) ? SectionKind::Html : SectionKind::PlainText;
  std::optional<BodySection> section = message.GetDisplayBody(wanted, MissingAlternative::Convert);
  if (!section) return std::nullopt;
  return MessageBody{section->Kind == SectionKind::Html ? AS_BodyType::Html : AS_BodyType::PlainText,
                     std::move(section->Body), std::move(section->TransferEncoding)};
}

BodyTruncation ChooseBodyTruncation(const DeviceOptions& options, AS_BodyType type) {
  const BodyPreferenceTypeSettings preference = options.getBodyPreferenceTypeSettings(type);
  BodyTruncation truncation{preference.TruncationSize, preference.AllOrNone, preference.Preview};
  // The MIME truncation is about whole messages only; a text or HTML body keeps its own preference.
  if (type == AS_BodyType::Mime && options.MIMETruncation != DeviceOptions::kNoTruncation) {
    truncation.Size = options.getMIMETruncationSize();
  }
  if (options.BodyTypeIsSupported(type)) return truncation;

  const std::optional<AS_BodyType> other = OtherTextType(type);
  if (UseHTMLTruncationSizeForText() && other && options.BodyTypeIsSupported(*other)) {
    const BodyPreferenceTypeSettings alike = options.getBodyPreferenceTypeSettings(*other);
    return {alike.TruncationSize, alike.AllOrNone, alike.Preview};
  }
  if (type == AS_BodyType::PlainText && GetEnforcedPlainTextTruncationSize() > 0) {
    truncation.Size = static_cast<std::uint32_t>(GetEnforcedPlainTextTruncationSize());
  }
  return truncation;
}

std::string_view CutToCharacters(std::string_view text, int characters) {
  size_t end = 0;
  for (int count = 0; end < text.size() && count < characters; ++count) {
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  }
  return text.substr(0, end);
}

void AS_WriteMessageBody(AS_Writer& xml, const MessageBody& body, const BodyTruncation& truncation,
                         std::string_view preview, const ItemFetch& fetch) {
  const bool whole = fetch.Mode == FetchMode::Untruncated;
  const bool truncated = !whole && truncation.Size && body.Data.size() > *truncation.Size;
  std::string_view data = body.Data;
  if (truncated) data = truncation.AllOrNone ? std::string_view() : data.substr(0, *truncation.Size);

  HTTP_Debug& debug = fetch.Request.Debug;
  debug.WriteDebugParam_Value("Content Size", static_cast<std::int64_t>(body.Data.size()));
  debug.WriteDebugParam_Value("Truncation Status", truncation.Size.has_value());
  debug.WriteDebugParam_Value("Truncation Value", truncation.Size.value_or(0));
  debug.WriteDebugParam_Value("Fetch Mode", static_cast<int>(fetch.Mode));

  // 2.5 reads a plain text body, or the whole message, in the mail's own page, and nothing of AirSyncBase.
  if (body.Type == AS_BodyType::PlainText) {
    AS_WriteProp(xml, "Email:Body", data);
    xml.Element("Email:BodyTruncated", truncated ? 1 : 0);
  } else if (body.Type == AS_BodyType::Mime && SpeaksMimeData(fetch.Request)) {
    xml.Element("Email:MIMETruncated", truncated ? 1 : 0);
    xml.Element("Email:MIMESize", body.Data.size());
    AS_WriteProp(xml, "Email:MIMEData", data, {.ValidateUtf8 = false});
    return;
  }
  const auto scope = xml.Nest("AirSyncBase:Body");
  xml.Element("AirSyncBase:Type", static_cast<int>(body.Type));
  AS_WriteProp(xml, "AirSyncBase:Preview", preview);
  xml.Element("AirSyncBase:EstimatedDataSize", body.Data.size());
  if (truncated) xml.Element("AirSyncBase:Truncated", 1);
  if (fetch.Response && fetch.Request.Line.AcceptMultipart) {
    std::string bytes =
        body.TransferEncoding.empty() ? std::string(data) : DecodeTransferEncoding(data, body.TransferEncoding);
    xml.Element("Part", fetch.Response->AddMultipartBody(std::move(bytes)));
  } else {
    AS_WriteProp(xml, "AirSyncBase:Data", data, {.ValidateUtf8 = body.Type == AS_BodyType::PlainText});
  }
}

}  // namespace ombrelin
