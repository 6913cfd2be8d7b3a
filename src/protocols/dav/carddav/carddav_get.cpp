#include "foundation/strings.h"
#include "http/logs/activity_log.h"
#include "http/plain_answers.h"
#include "http/url_scheme.h"
#include "protocols/dav/caldav/item_versions.h"
#include "protocols/dav/carddav/carddav_methods.h"
#include "protocols/dav/carddav/contact_vcard.h"
#include "protocols/dav/carddav/group_card.h"
#include "protocols/dav/framework/conditional_get.h"
#include "protocols/dav/framework/dav_dump.h"
#include "protocols/dav/framework/item_hrefs.h"
#include "protocols/dav/framework/resource_folder.h"
#include "protocols/dav/framework/send_file.h"
#include "protocols/dav/properties/item_media_types.h"
#include "store/items/item_values.h"
#include "store/items/store_provider.h"

namespace ombrelin {
namespace {

/// The card with its tag, as a listing gives both, or 304 when the client holds this version. HEAD gets the headers
/// alone.
HttpResponse SendCard(const MESSAGECOMMANDPACK& command, std::string card, const StoreFolder& folder) {
  const std::string tag = GetCurrentItemETag(folder);
  if (ClientHasVersion(command, tag, StoreItem_GetModifiedTime(folder.CurrentItem()))) {
    return NotModifiedResponse(command, tag);
  }
  HttpResponse response(kHttpOk);
  response.ConnectionClose().StandardHeaders(command).Header("Content-Type", kCardMediaType);
  response.Body(std::move(card)).Header("ETag", tag);
  if (command.HasMethod("HEAD")) response.WithoutBody();
  return response;
}

/// The contact in the form that "address-data" gives it, or 503 when its folder cannot be read now; nothing when the
/// folder has no such contact.
std::optional<HttpResponse> SendContact(const MESSAGECOMMANDPACK& command, std::string_view name) {
  bool busy = false;
  const auto contacts = OpenResourceFolder(command, StoreKind::Contacts, busy);
  if (!contacts && busy) return FolderBusy(command);
  if (!contacts || contacts->Location().Kind != StoreKind::Contacts) return std::nullopt;
  if (!SelectItemByHrefName(*contacts, name)) return std::nullopt;
  auto card = ReturnVCARDProp(contacts->CurrentItem());
  if (!card) return std::nullopt;
  return SendCard(command, *std::move(card), *contacts);
}

/// The group as a vCard 3.0, or 503 as for a contact; nothing when the folder has no such group.
std::optional<HttpResponse> SendGroup(const MESSAGECOMMANDPACK& command, std::string_view name) {
  bool busy = false;
  const auto groups = OpenResourceFolder(command, StoreKind::ContactGroups, busy);
  if (!groups && busy) return FolderBusy(command);
  if (!groups || groups->Location().Kind != StoreKind::ContactGroups || !SelectItemByHrefName(*groups, name)) {
    return std::nullopt;
  }
  auto card = GroupVCard(groups->CurrentItem());
  if (!card) return std::nullopt;
  return SendCard(command, *std::move(card), *groups);
}

}  // namespace

HandlerReply CardDAV_HTTPMsgGET(const RequestAttributes&, MESSAGECOMMANDPACK& command) {
  DavDump dump(command, "GET");
  const auto name = ClientItemName(command.RequestURI);
  if (!name) return LoggedReply(command, dump.Response(TQ_HTTP_Response(&command, kHttpBadRequest)));
  command.ItemData.ItemId = *name;

  std::optional<HttpResponse> sent;
  if (!ContainsNoCase(*name, ".grp")) sent = SendContact(command, *name);
  if (!sent) sent = SendGroup(command, *name);
  return LoggedReply(command, dump.Response(sent ? *sent : NotFoundResponse(command)));
}

}  // namespace ombrelin
