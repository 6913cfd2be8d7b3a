#include "protocols/activesync/items/mail_item.h"

#include "formats/mime/message_parser.h"
#include "formats/vdata/property_finder.h"
#include "foundation/encoded_words.h"
#include "foundation/strings.h"
#include "protocols/activesync/activesync_settings.h"
#include "protocols/activesync/items/attachment_list.h"
#include "protocols/activesync/items/mail_flags.h"
#include "protocols/activesync/items/meeting_request.h"
#include "protocols/activesync/items/message_body.h"
#include "protocols/activesync/items/property_writers.h"
#include "protocols/activesync/items/sms_item.h"
#include "protocols/activesync/protocol_versions.h"
#include "protocols/activesync/request.h"
#include "store/folders/item_files.h"
#include "store/index/item_properties.h"

namespace ombrelin {
namespace {

constexpr std::string_view kUndisclosedSender = "\"Undisclosed\" <undisclosed sender>";
constexpr std::string_view kNoSubject = "(No Subject)";
constexpr std::string_view kInternetCodePage = "20127";
constexpr int kCategoriesTag = 27;  // Email:Categories

/// What kind of message it is, by its calendar part.
struct MessageClass {
  std::string_view Class = "IPM.Note";
  std::string_view ContentClass = "urn:content-classes:message";
};

constexpr MessageClass kMeetingRequestClass{"IPM.Schedule.Meeting.Request", "urn:content-classes:calendarmessage"};

void WriteHeaders(AS_Writer& xml, const IndexItem& item) {
  AS_WritePropDirectFromIndex(xml, item, "TO", "Email:To", PropCode::AddressList);
  AS_WritePropDirectFromIndex(xml, item, "CC", "Email:CC", PropCode::AddressList);
  if (!AS_WritePropDirectFromIndex(xml, item, "FROM", "Email:From", PropCode::FirstAddress)) {
    AS_WriteProp(xml, "Email:From", kUndisclosedSender);
  }
  const std::optional<PropertyValue> stored = StoreIndex_GetItemPropertyItem(item, "PR_SUBJECT");
  const std::string topic = RemoveQPMarkup(stored ? PropertyAsText(*stored) : "");
  const std::string_view text = topic.empty() ? kNoSubject : std::string_view(topic);
  AS_WriteProp(xml, "Email:Subject", text);
  AS_WritePropDirectFromIndex(xml, item, "RECEIVED", "Email:DateReceived", PropCode::DelimitedTime);
  AS_WritePropDirectFromIndex(xml, item, "TO", "Email:DisplayTo", PropCode::DisplayNames);
  AS_WriteProp(xml, "Email:ThreadTopic", text);
  AS_WritePropDirectFromIndex(xml, item, "IMPORTANCE", "Email:Importance", PropCode::Importance);
}

void WriteCategories(AS_Writer& xml, const AS_HTTPRequest& request, const IndexItem& item) {
  if (CategoriesSupport() <= 0 || !NamespaceIsSupported(request, AS_CodePage::Email, kCategoriesTag)) return;
  const std::string categories = item.GetPropertyAsString("CATEGORIES");
  if (categories.empty()) return;
  const auto scope = xml.Nest("Email:Categories");
  for (const std::string_view category : SplitDelimitedString(categories, ',')) {
    AS_WriteProp(xml, "Email:Category", category);
  }
}

/// What follows the body: class, categories, meeting, code page, flag, content class and native body type.
void WriteClosingElements(AS_Writer& xml, const ItemFetch& fetch, const IndexItem& item, const MessageClass& kind,
                          const MailFlagState& flags, std::string_view meeting, AS_BodyType native) {
  xml.Element("Email:MessageClass", kind.Class);
  WriteCategories(xml, fetch.Request, item);
  if (!meeting.empty()) AS_WriteMeetingRequest(fetch.Request, xml, meeting);
  xml.Element("Email:InternetCPID", kInternetCodePage);
  xml.Append(flags.Flag);
  xml.Element("Email:ContentClass", kind.ContentClass);
  xml.Element("AirSyncBase:NativeBodyType", static_cast<int>(native));
}

std::string MeetingRequestCalendar(const MessageParser& message) {
  const std::optional<BodySection> calendar =
      message.Message().FindBoundarySectionByContentType("text/calendar", BodyDecoding::Decode, "UTF-8");
  return calendar && IsMeetingRequestCalendar(calendar->Body) ? calendar->Body : std::string();
}

/// The type that the message itself has, as opposed to the one the device gets: a whole message still has a text.
AS_BodyType NativeTypeOf(const MessageParser& message, const std::optional<MessageBody>& body) {
  if (body && body->Type != AS_BodyType::Mime) return body->Type;
  return message.Message().Fetch_HTML(BodyDecoding::Keep) ? AS_BodyType::Html : AS_BodyType::PlainText;
}

void WriteMessageContent(AS_Writer& xml, const STOREINDEXTYPE& index, const IndexItem& item, const ItemFetch& fetch,
                         const MailFlagState& flags) {
  const std::optional<std::string> path = StoreIndex_GetItemFilePath(item);
  MessageParser message;
  if (!path || !message.LoadFile(*path)) {
    fetch.Request.Debug.WriteDebugParam_String("Failed to load message file", item.Id());
    WriteClosingElements(xml, fetch, item, {}, flags, {}, AS_BodyType::PlainText);
    return;
  }

  const std::string meeting = MeetingRequestCalendar(message);
  std::optional<MessageBody> body = SelectMessageBody(message, fetch, MimeWithoutHeader::ForOutlook);
  const AS_BodyType native = NativeTypeOf(message, body);
  if (!body && !meeting.empty()) body = MessageBody{AS_BodyType::PlainText, getVCALString(meeting, "DESCRIPTION")};
  if (!body) body = MessageBody{};

  const BodyTruncation truncation = ChooseBodyTruncation(fetch.Options, body->Type);
  const std::string text = truncation.Preview > 0 ? message.Message().GetTextContent() : std::string();
  AS_WriteMessageBody(xml, *body, truncation, CutToCharacters(text, truncation.Preview), fetch);

  if (const std::vector<BodySection> attachments = message.GetAttachmentList(); !attachments.empty()) {
    const std::string_view folder = fetch.ReferenceFolder.empty() ? index.Folder : fetch.ReferenceFolder;
    AS_ListAttachments(xml, attachments, folder, item.Id());
  }
  WriteClosingElements(xml, fetch, item, meeting.empty() ? MessageClass{} : kMeetingRequestClass, flags, meeting,
                       native);
}

}  // namespace

std::optional<AS_ItemData> AS_GetEMailAsString(const STOREINDEXTYPE& index, std::string_view id,
                                               const ItemFetch& fetch) {
  const std::optional<IndexItem> item = index.SortedIndex.SelectNodeByMessageID(id);
  if (!item) {
    fetch.Request.Debug.WriteDebugParam_String("Message ID could not be found in index file", id);
    return std::nullopt;
  }
  if (EqualsNoCase(item->GetPropertyAsString("CLASS"), kSmsMessageClass)) return AS_GetSMSAsString(index, id, fetch);

  AS_ItemData data;
  AS_Writer& xml = data.Xml;
  const bool whole = fetch.Mode != FetchMode::FlagsOnly;
  if (whole) WriteHeaders(xml, *item);
  const MailFlagState flags = GetMailFlagState(fetch.Request, *item);
  xml.Element("Email:Read", flags.Read ? 1 : 0);
  if (!whole) xml.Append(flags.Flag);
  AS_WriteLastVerb(xml, flags, *item);
  if (whole) WriteMessageContent(xml, index, *item, fetch, flags);
  return data;
}

std::optional<AS_ItemUpdate> AS_SetEMailProperties(STOREINDEXTYPE& index, IndexItem& item, XmlNode data,
                                                   UpdateMode /*mode*/, const ItemWriter& /*writer*/) {
  if (!data) return std::nullopt;
  AS_SetProp("PR_SUBJECT", "Subject", data, index, item, {}, PropCode::Text);
  AS_SetEnvelopeDirectToIndex(data, item);

  AS_ItemUpdate update;
  AS_ProcessFlagNode(data, item, update.FlagChange);
  ApplyFlagToIndexItem(item, update.FlagChange);

  const XmlNode categories = data.Child("Categories");
  if (CategoriesSupport() > 0 && categories) {
    std::vector<std::string> names;
    // A category becomes a header line too, where it must stay one line.
    for (const XmlNode category : categories.Children("Category")) names.push_back(StripLineBreaks(category.Text()));
    const std::string joined = stringVectorJoin(names, ",");
    item.SetNodeText("CATEGORIES", joined);
    if (CategoriesSupport() > 1 &&
        !SetHeaderItem(index.Postoffice, index.Mailbox, index.Folder, item.Id(), "Keywords", joined)) {
      return std::nullopt;
    }
  }
  return update;
}

}  // namespace ombrelin
