#include "protocols/activesync/commands/meeting_response.h"

#include "formats/mime/boundary_info.h"
#include "formats/mime/header_values.h"
#include "formats/mime/recipients.h"
#include "formats/vdata/vdata_reader.h"
#include "foundation/errors.h"
#include "foundation/item_ids.h"
#include "foundation/strings.h"
#include "protocols/activesync/commands/folder_items.h"
#include "protocols/activesync/folder_mapper.h"
#include "store/items/calendar/item_from_calendar.h"
#include "store/items/item_values.h"
#include "store/items/store_provider.h"

namespace ombrelin {
namespace {

constexpr std::string_view kCommand = "MeetingResponse";

enum class MeetingStatus { Success = 1, InvalidRequest = 2, MailboxError = 3 };

enum class UserResponse { Accepted = 1, Tentative = 2, Declined = 3 };

struct Outcome {
  MeetingStatus Status = MeetingStatus::Success;
  std::string CalendarId{};
};

// The message's own body when it is calendar text, else the last calendar part.
std::optional<std::string> GetCalendarText(const BoundaryInfo& message) {
  if (ContainsNoCase(GetHeader(message.Fetch_Header(), "Content-Type").value_or(""), "text/calendar")) {
    const auto body = message.FindBoundarySectionByContentType("text/calendar", BodyDecoding::Decode, "UTF-8");
    if (body) return body->Body;
  }
  std::optional<std::string> text;
  for (const LocatedSection& part : message.Fetch_BoundaryList().Parts) {
    if (ContainsNoCase(part.Section.ContentType, "text/calendar")) {
      text = ExtractContent(part, BodyDecoding::Decode, "UTF-8").Body;
    }
  }
  return text;
}

// An address as ORGANIZER or a stored organizer holds it, with any "mailto:" taken off.
std::string_view PlainAddress(std::string_view organizer) {
  organizer = Trim(organizer);
  while (StartsWithNoCase(organizer, "mailto:")) organizer = Trim(organizer.substr(7));
  return organizer;
}

// Who sends the invitation: the calendar's ORGANIZER, or the message's sender when it names none.
std::string OrganizerOf(const VDataReader& calendar, const BoundaryInfo& message) {
  const std::string organizer = calendar.GetPropA("VEVENT.ORGANIZER").value_or(VDataValue()).Value;
  if (!PlainAddress(organizer).empty()) return std::string(PlainAddress(organizer));
  const std::string from = GetHeader(message.Fetch_Header(), "From").value_or("");
  const RecipientSet senders = AS_ParseRecipientString(from, RecipientType::From, {.MaxCount = 1});
  return senders.empty() ? std::string() : senders.begin()->Address;
}

// The appointment that an earlier answer to this meeting stored: its UID and its organizer. The UID alone is not
// enough, since an invitation may carry the UID of one of the user's own events, or of another organizer's.
bool SelectMeeting(StoreFolder& store, std::string_view uid, std::string_view organizer) {
  if (uid.empty()) return false;
  std::string found;
  for (bool more = store.FindFirstItem(); more && found.empty(); more = store.FindNextItem()) {
    const IndexItem& item = store.CurrentItem();
    if (item.GetPropertyAsString("APPOINTMENTUID") != uid) continue;
    const std::string stored = StoreItem_GetText(item, "PR_SENT_REPRESENTING_EMAIL_ADDRESS").value_or("");
    if (EqualsNoCase(PlainAddress(stored), organizer)) found = item.Id();
  }
  store.FindClose();
  return !found.empty() && store.SelectItem(found);
}

Outcome StoreAcceptance(const DeviceIdentity& user, const SyncFolder& folder, std::string_view request_id,
                        UserResponse answer, HTTP_Debug& dump) {
  const std::optional<std::string> path = GetFolderItemPath(folder, request_id);
  const std::optional<BoundaryInfo> message = path ? BoundaryInfo::Load(*path) : std::nullopt;
  const std::optional<std::string> text = message ? GetCalendarText(*message) : std::nullopt;
  dump.WriteDebugParam_Value("GetMessagePart", text.has_value());
  if (!text) {
    dump.WriteDebugParam_Value("Message Part Fetch", 0);
    return {.Status = MeetingStatus::InvalidRequest};
  }
  VDataReader calendar;
  if (!calendar.LoadFromBuffer(*text)) {
    dump.WriteDebugParam_Value("Failed to read CAL file from message", 0);
    return {.Status = MeetingStatus::InvalidRequest};
  }
  const std::string uid = calendar.GetPropA("VEVENT.UID").value_or(VDataValue()).Value;
  dump.WriteDebugParam_String("Meeting UID", uid);

  // The calendar is always the user's own, whichever folder the request came in.
  auto store = StoreFolder_Open(user.Postoffice, user.Mailbox, "/Calendar", StoreKind::Calendar);
  dump.WriteDebugParam_Value("StoreIndex_Open", store != nullptr);
  if (!store) return {.Status = MeetingStatus::MailboxError};
  const StoreIndexLock lock(*store);
  if (!lock.IsLocked()) return {.Status = MeetingStatus::MailboxError};
  const std::string organizer = OrganizerOf(calendar, *message);
  if (SelectMeeting(*store, uid, organizer)) {
    dump.WriteDebugParam_String("Store Item State", "Existing");
  } else {
    const bool created = store->CreateItem(GetAppointmentID());
    dump.WriteDebugParam_Value("Store AppendItem", created);
    if (!created) return {.Status = MeetingStatus::MailboxError};
  }
  const std::string calendar_id = store->CurrentItem().Id();
  dump.WriteDebugParam_String("MeetingId", calendar_id);
  SetStoreItemPropsFromVCALENDAR(store->EditItem(), *text, CalendarLoadMode::StoreText);
  // The sender stands in for a missing ORGANIZER, so that the next answer to the same invitation finds this item.
  const auto stored_organizer = StoreItem_GetText(store->CurrentItem(), "PR_SENT_REPRESENTING_EMAIL_ADDRESS");
  if (PlainAddress(stored_organizer.value_or("")).empty()) {
    StoreItem_SetProperty(store->EditItem(), "PR_SENT_REPRESENTING_EMAIL_ADDRESS", organizer);
  }
  const int busy = answer == UserResponse::Tentative ? 1 : 2;
  StoreItem_SetProperty(store->EditItem(), "PR_BNP_BusyStatus", busy);
  const bool saved = store->CommitItem();
  dump.WriteDebugParam_Value("StoreIndex_SaveChanges", saved);
  if (!saved) return {.Status = MeetingStatus::MailboxError};
  return {.CalendarId = calendar_id};
}

}  // namespace

HandlerResult AS_Cmd_MeetingResponse(AS_HTTPRequest& request, AS_HTTPResponse& response) {
  return Reported([&] {
    request.Debug.ClearDebug();
    AS_Writer xml = response.StartBody(kCommand);
    const XmlNode root = request.Root(kCommand);
    if (!root) request.Debug.WriteDebugParam_String("XMLStatus", "Malformed");
    const XmlNode meeting = root.Child("Request");
    if (meeting) {
      const std::string request_id = meeting.Child("RequestId").Text();
      const auto answer = static_cast<UserResponse>(ToInt(meeting.Child("UserResponse").Text()));
      Outcome outcome;
      if (answer != UserResponse::Declined) {
        const std::optional<SyncFolder> folder =
            FolderMapper(request.Identity).GetFolderIdFromRequest(meeting.Child("CollectionId").Text());
        outcome = folder ? StoreAcceptance(request.Identity, *folder, request_id, answer, request.Debug)
                         : Outcome{.Status = MeetingStatus::InvalidRequest};
      }
      const auto result = xml.Nest("Result");
      xml.CDataElement("RequestId", request_id);
      xml.Status(outcome.Status);
      if (!outcome.CalendarId.empty()) xml.CDataElement("CalendarId", outcome.CalendarId);
    }
    response.SetBody(std::move(xml));
    request.OutputDebug("AS_Cmd_MeetingResponse[Debug]");
    return HandlerResult::Handled;
  });
}

}  // namespace ombrelin
