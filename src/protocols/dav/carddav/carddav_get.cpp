#include "foundation/strings.h"
#include "http/logs/activity_log.h"
#include "http/plain_answers.h"
#include "http/url_scheme.h"
#include "protocols/dav/caldav/item_versions.h"
#include "protocols/dav/carddav/carddav_methods.h"
#include "protocols/dav/framework/conditional_get.h"
#include "protocols/dav/framework/dav_dump.h"
#include "protocols/dav/framework/item_hrefs.h"
#include "protocols/dav/framework/resource_folder.h"
#include "protocols/dav/framework/send_file.h"
#include "store/folders/store_path.h"
#include "store/items/contacts/contact_groups.h"
#include "store/items/item_values.h"
#include "store/items/store_provider.h"

namespace ombrelin {
namespace {

/// The tag without its double quotes, as the file sender wants it.
std::string BareTag(std::string_view tag) { return std::string(Trim(tag, "\"")); }

/// The contact's file as it is stored; nothing when the folder has no such contact.
std::optional<HttpResponse> SendContactFile(const MESSAGECOMMANDPACK& command, std::string_view name) {
  const auto contacts = OpenResourceFolder(command, StoreKind::Contacts);
  if (!contacts || contacts->Location().Kind != StoreKind::Contacts) return std::nullopt;
  if (!SelectItemByHrefName(*contacts, name)) return std::nullopt;
  const auto path = AppendStoreName(contacts->Location().FolderPath, contacts->CurrentItem().Id());
  if (!path) return std::nullopt;
  const std::string tag = GetCurrentItemETag(*contacts);
  if (ClientHasVersion(command, tag, StoreItem_GetModifiedTime(contacts->CurrentItem()))) {
    return NotModifiedResponse(command, tag);
  }
  return HTTPRESPONSE_SENDFILE(command, {.Path = *path,
                                         .EntityTag = BareTag(tag),
                                         .ContentType = "text/x-vcard",
                                         .HeadersOnly = command.HasMethod("HEAD")});
}

/// A member line of the group's card.
std::optional<std::string> MemberLine(StoreFolder* contacts, std::string_view member) {
  if (Contains(member, "mailto:")) return Concat("X-ADDRESSBOOKSERVER-MEMBER;", member, "\r\n");
  if (contacts == nullptr || !contacts->SelectItem(member)) return std::nullopt;
  const auto uid = StoreItem_GetText(contacts->CurrentItem(), "PR_CONTACTUID");
  if (!uid) return std::nullopt;
  return Concat("X-ADDRESSBOOKSERVER-MEMBER:urn:uuid:", *uid, "\r\n");
}

/// The group as a vCard 3.0; nothing when the folder has no such group.
std::optional<HttpResponse> SendGroup(const MESSAGECOMMANDPACK& command, std::string_view name) {
  const auto groups = OpenResourceFolder(command, StoreKind::ContactGroups);
  if (!groups || groups->Location().Kind != StoreKind::ContactGroups || !SelectItemByHrefName(*groups, name)) {
    return std::nullopt;
  }
  const IndexItem& group = groups->CurrentItem();
  const auto uid = StoreItem_GetText(group, "PR_CONTACTUID");
  const auto group_name = StoreItem_GetText(group, "PR_GROUP_NAME");
  if (!uid || !group_name) return std::nullopt;
  const std::string tag = GetCurrentItemETag(*groups);
  if (ClientHasVersion(command, tag, StoreItem_GetModifiedTime(group))) return NotModifiedResponse(command, tag);

  std::string card =
      Concat("BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Tessaroute.//AddressBook 1.0//EN\r\nN:", *group_name,
             "\r\nFN:", *group_name, "\r\nX-ADDRESSBOOKSERVER-KIND:group\r\n");
  const auto contacts = OpenResourceFolder(command, StoreKind::Contacts);
  for (const std::string& member : GetGroupMembers(group)) {
    if (const auto line = MemberLine(contacts.get(), member)) card += *line;
  }
  card += Concat("UID:", *uid, "\r\nEND:VCARD\r\n");

  HttpResponse response(kHttpOk);
  response.ConnectionClose().StandardHeaders(command).Header("Content-Type", "text/x-vcard; charset=utf-8");
  response.Body(std::move(card)).Header("ETag", tag);
  if (command.HasMethod("HEAD")) response.WithoutBody();
  return response;
}

}  // namespace

HandlerReply CardDAV_HTTPMsgGET(const RequestAttributes&, MESSAGECOMMANDPACK& command) {
  DavDump dump(command, "GET");
  const auto name = ClientItemName(command.RequestURI);
  if (!name) return LoggedReply(command, dump.Response(TQ_HTTP_Response(&command, kHttpBadRequest)));
  command.ItemData.ItemId = *name;

  std::optional<HttpResponse> sent;
  if (!ContainsNoCase(*name, ".grp")) sent = SendContactFile(command, *name);
  if (!sent) sent = SendGroup(command, *name);
  return LoggedReply(command, dump.Response(sent ? *sent : NotFoundResponse(command)));
}

}  // namespace ombrelin
