#include "protocols/activesync/items/sms_item.h"

#include "foundation/dates.h"
#include "foundation/encoded_words.h"
#include "foundation/printf.h"
#include "foundation/quoted_printable.h"
#include "foundation/strings.h"
#include "platform/file.h"
#include "protocols/activesync/items/mail_flags.h"
#include "protocols/activesync/items/message_body.h"
#include "protocols/activesync/items/property_writers.h"

namespace ombrelin {
namespace {

constexpr int kSubjectLength = 200;
constexpr size_t kBodyLineLength = 70;
constexpr std::string_view kInternetCodePage = "20127";
constexpr std::string_view kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

AS_Writer SmsFlag(std::string_view flags) {
  AS_Writer xml;
  const auto scope = xml.Nest("Email:Flag");
  if (ContainsNoCase(flags, "FLAGGED")) {
    xml.Element("Email:FlagStatus", 2);
    xml.Element("Email:FlagType", "Follow up");
  }
  return xml;
}

void WriteSmsContent(AS_Writer& xml, const IndexItem& item, const ItemFetch& fetch) {
  const std::optional<std::string> path = StoreIndex_GetItemFilePath(item);
  MessageParser message;
  std::optional<MessageBody> body;
  if (path && message.LoadFile(*path)) body = SelectMessageBody(message, fetch, MimeWithoutHeader::Refused);
  if (body) {
    AS_WriteMessageBody(xml, *body, ChooseBodyTruncation(fetch.Options, body->Type), {}, fetch);
  }
  xml.Element("Email:MessageClass", kSmsMessageClass);
  xml.Element("Email:InternetCPID", kInternetCodePage);
  xml.Append(SmsFlag(item.GetPropertyAsString("FLAGSTATUS")));
  // A whole message still has a text of its own.
  const bool html = body && (body->Type == AS_BodyType::Html ||
                             (body->Type == AS_BodyType::Mime && message.Message().Fetch_HTML(BodyDecoding::Keep)));
  xml.Element("AirSyncBase:NativeBodyType", static_cast<int>(html ? AS_BodyType::Html : AS_BodyType::PlainText));
}

// A header value that came from a device, on one line.
std::string HeaderLine(std::string_view name, std::string_view value) {
  return value.empty() ? std::string() : Concat(name, ": ", StripLineBreaks(value), "\r\n");
}

// The first characters of the text as the device sent it, each line break a blank.
std::string SubjectOf(std::string_view body) {
  if (body.empty()) return {};
  const std::string first = NormalizeLineFeeds(CutToCharacters(body, kSubjectLength));
  return QPEncodeBufferToString(StringReplaceAll(first, "\r\n", " "));
}

}  // namespace

std::optional<AS_ItemData> AS_GetSMSAsString(const STOREINDEXTYPE& index, std::string_view id, const ItemFetch& fetch) {
  const std::optional<IndexItem> item = index.SortedIndex.SelectNodeByMessageID(id);
  if (!item) return std::nullopt;
  AS_ItemData data{.Class = kSmsItemClass};
  AS_Writer& xml = data.Xml;
  const bool whole = fetch.Mode != FetchMode::FlagsOnly;
  if (whole) {
    AS_WritePropDirectFromIndex(xml, *item, "TO", "Email:To", PropCode::SmsSender);
    AS_WritePropDirectFromIndex(xml, *item, "FROM", "Email:From", PropCode::SmsSender);
    AS_WritePropDirectFromIndex(xml, *item, "RECEIVED", "Email:DateReceived", PropCode::DelimitedTime);
    AS_WritePropDirectFromIndex(xml, *item, "IMPORTANCE", "Email:Importance", PropCode::Importance);
  }
  if (item->HasProperty("FLAGSTATUS")) {
    xml.Element("Email:Read", ContainsNoCase(item->GetPropertyAsString("FLAGSTATUS"), "SEEN") ? 1 : 0);
  }
  if (whole) WriteSmsContent(xml, *item, fetch);
  return data;
}

std::optional<AS_ItemUpdate> AS_SetSMSProperties(STOREINDEXTYPE& /*index*/, IndexItem& item, XmlNode data,
                                                 UpdateMode /*mode*/, const ItemWriter& /*writer*/) {
  if (!data) return std::nullopt;
  const std::string sent = data.Child("Body").ChildText("Data").value_or("");
  const std::string body = NormalizeLineFeeds(sent);
  AS_SetEnvelopeDirectToIndex(data, item);
  // The row's flags say whether it was read, to the writer above and to every other client.
  if (const std::optional<std::string> read = data.ChildText("Read")) {
    ApplyFlagToIndexItem(item, *read == "1" ? "+SEEN" : "-SEEN");
  }
  item.SetNodeText("SUBJECT", SubjectOf(sent));
  item.SetNodeText("CLASS", kSmsMessageClass);

  const std::optional<std::string> path = StoreIndex_GetItemFilePath(item);
  if (!path) return std::nullopt;
  const std::string encoded =
      Encode_QuotedPrintable(body, {.EncodeZeroBytes = true, .LineLength = kBodyLineLength, .EncodeLineBreaks = true});
  const std::string message =
      Concat(SerialiseHeadersDirectFromIndex(item, true), "Content-Type: text/plain; charset=\"utf-8\"\r\n",
             "Content-Transfer-Encoding: quoted-printable\r\n\r\n", encoded);
  if (!ReplaceFile(*path, message)) return std::nullopt;
  return AS_ItemUpdate{};
}

std::string SerialiseHeadersDirectFromIndex(const IndexItem& item, bool add_received) {
  std::string received = item.GetPropertyAsString("RECEIVED");
  stringReplace(received, ".000Z", "", {.MaxCount = 1});
  const FileTime time = received.empty() ? Now() : ConvertVCALTimetoFILETIME(received).value_or(Now());
  const SystemTime parts = ToSystemTime(time);
  const std::string stamp =
      Printf("%s, %d %s %04d %02d:%02d:%02d +0000", kWeekdays[parts.DayOfWeek % 7], parts.Day,
             kMonths[(parts.Month + 11) % 12], parts.Year, parts.Hour, parts.Minute, parts.Second);

  std::string headers;
  if (add_received) headers += Concat("Received: with Tessaroute Postoffice Connector; ", stamp, "\r\n");
  headers += HeaderLine("To", item.GetPropertyAsString("TO"));
  headers += HeaderLine("From", item.GetPropertyAsString("FROM"));
  headers += HeaderLine("CC", item.GetPropertyAsString("CC"));
  headers += HeaderLine("Subject", item.GetPropertyAsString("SUBJECT"));
  headers += Concat("Date: ", stamp, "\r\n");
  headers += HeaderLine("X-TQ-Class", item.GetPropertyAsString("CLASS"));
  return headers;
}

std::string NormalizeLineFeeds(std::string_view text) {
  std::string normalised;
  normalised.reserve(text.size());
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\r') {
      if (at + 1 < text.size() && text[at + 1] == '\n') ++at;
      normalised += "\r\n";
    } else if (text[at] == '\n') {
      normalised += "\r\n";
    } else {
      normalised += text[at];
    }
  }
  return normalised;
}

}  // namespace ombrelin
