#include "foundation/item_ids.h"
#include "foundation/strings.h"
#include "http/plain_answers.h"
#include "http/url_scheme.h"
#include "platform/paths.h"
#include "protocols/dav/caldav/item_versions.h"
#include "protocols/dav/carddav/carddav_methods.h"
#include "protocols/dav/carddav/uploaded_contact.h"
#include "protocols/dav/framework/client_names.h"
#include "protocols/dav/framework/dav_dump.h"
#include "protocols/dav/framework/item_hrefs.h"
#include "protocols/dav/framework/item_urls.h"
#include "protocols/dav/framework/methods.h"
#include "protocols/dav/framework/resource_folder.h"
#include "protocols/dav/framework/uid_conflicts.h"
#include "protocols/dav/framework/uploaded_objects.h"

namespace ombrelin {
namespace {

/// Whether the upload goes the contacts road: a card among cards, or a URL in a contacts collection.
bool IsContact(const MESSAGECOMMANDPACK& command) {
  const size_t first = stristr(command.Body, "\r\nBEGIN:VCARD");
  return (first != npos && stristr(command.Body, "\r\nBEGIN:VCARD", first + 1) != npos) ||
         ContainsNoCase(command.RequestURI, "/contacts");
}

struct PutOutcome {
  StoredContact Stored{.Outcome = ContactUpload::Created};
  std::string Location{};  ///< where a group went that was put under no name
};

/// The name that the client puts the item under: the URL's last segment, when it names an item: "x.vcf", or any
/// name in an address book, as "person" is.
std::string ClientName(const RequestAttributes& attributes, const MESSAGECOMMANDPACK& command) {
  const std::string name = ClientItemName(command.RequestURI).value_or("");
  return Contains(name, ".") || attributes.IsContactCollection() ? name : "";
}

PutOutcome PutOnContactsRoad(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command) {
  const std::string name = ClientName(attributes, command);
  command.ItemData.ItemId = name;
  PutOutcome outcome;
  if (!ContainsNoCase(command.Body, "X-ADDRESSBOOKSERVER-KIND:group")) {
    outcome.Stored = ProcessUploadedContact(command, name);
    return outcome;
  }
  std::string id = name;
  if (!ContainsNoCase(name, ".grp") || !IsClientItemId(name)) {
    id = GetContactGroupID();
    // A group that keeps the client's name is found where it was put; one without a name is told where it went.
    if (name.empty())
      outcome.Location = Concat(RemoveTrailingSlashes(TerminateAtChar(command.RequestURI, '?')), "/", id);
  }
  outcome.Stored = ProcessUploadedGroup(command, id, name);
  return outcome;
}

PutOutcome PutOnOtherRoad(MESSAGECOMMANDPACK& command) {
  const auto name = DAV_GetFileNameFromRequest(command);
  PutOutcome outcome;
  if (command.ContentLength > 0 && !command.Body.empty() && name) {
    command.ItemData.ItemId = *name;
    outcome.Stored = ProcessUploadedContact(command, *name);
  }
  return outcome;
}

HttpResponse Answer(const MESSAGECOMMANDPACK& command, const PutOutcome& outcome) {
  const StoredContact& stored = outcome.Stored;
  if (stored.Outcome == ContactUpload::Busy) return FolderBusy(command);
  if (stored.Outcome == ContactUpload::Conflict)
    return UIDConflictResponse(command, UploadedObject::Card, stored.Holder);
  const bool success = stored.Outcome == ContactUpload::Created || stored.Outcome == ContactUpload::Replaced;
  std::string_view status = success ? kHttpCreated : kHttpInternalError;
  if (stored.Outcome == ContactUpload::Replaced) status = kHttpReplaced;
  if (stored.Outcome == ContactUpload::Refused) status = kHttpPreconditionFailed;
  HttpResponse response(status);
  response.StandardHeaders(command).ConnectionClose().ContentLength(0);
  // A client that is given a tag takes the text it sent for what the tag names.
  const bool tagged = command.ClientKind == ClientFamily::Rim || stored.Verbatim;
  if (success && stored.Stamp != 0 && tagged) response.Header("ETag", GetFormattedETag(stored.ItemID, stored.Stamp));
  if (success && !outcome.Location.empty()) response.Header("Location", outcome.Location);
  return response.DavTrailer();
}

}  // namespace

HandlerReply CardDAV_HTTPMsgPUT(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command) {
  DavDump dump(command, "PUT");
  command.ItemData.ItemId.clear();
  // Cards live in address books, which hold cards only: anything else is the client's mistake, not the server's.
  const bool in_address_book = attributes.IsContact || attributes.IsContactsRoot || attributes.IsContactsPath;
  const bool in_calendar = attributes.IsCalendarCollection() || attributes.IsTaskCollection();
  if (!in_address_book || in_calendar)
    return LoggedReply(command, dump.Response(HTTPMsgGENERIC(command, kHttpForbidden)));
  if (!ResourceFolderExists(command)) return LoggedReply(command, dump.Response(DavResponse(command, kHttpConflict)));
  if (auto refused = RefuseUploadedObject(UploadedObject::Card, command)) {
    return LoggedReply(command, dump.Response(*std::move(refused)));
  }
  const PutOutcome outcome = IsContact(command) ? PutOnContactsRoad(attributes, command) : PutOnOtherRoad(command);
  return LoggedReply(command, dump.Response(Answer(command, outcome)));
}

}  // namespace ombrelin
