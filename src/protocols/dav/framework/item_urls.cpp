#include "protocols/dav/framework/item_urls.h"

#include "foundation/strings.h"
#include "foundation/url_coding.h"
#include "platform/paths.h"

namespace ombrelin {
namespace {

constexpr size_t kMaxItemIdLength = 63;

std::string_view WithoutOuterSlashes(std::string_view folder) { return Trim(folder, kPathSeparators); }

std::string QualifiedItemURL(std::string_view root, const ItemAddress& location) {
  return Concat(root, GetPrincipalUserName(location.User, location.Account), "/", WithoutOuterSlashes(location.Folder),
                "/", location.Item);
}

/// An entity tag is an item's id, "-" and a stamp, in double quotes.
std::string ItemIdOfTag(std::string_view tag) {
  const std::string_view text = FindAfterSubString(tag, "\"").value_or("");
  const size_t hyphen = text.rfind('-');
  return hyphen == npos ? "" : std::string(text.substr(0, hyphen));
}

}  // namespace

std::string_view GetUserIDFromPrincipalURI(std::string_view uri) {
  return TerminateAtChar(FindAfterSubString(uri, kPrincipalsRoot).value_or(""), '/');
}

std::string_view sGetMailboxFromUserID(std::string_view user_id) {
  return TerminateAtChar(user_id.substr(0, user_id.find("%40")), '@');
}

std::string GetUserPrincipalURLFromUserAccess(std::string_view user) { return Concat(kPrincipalsRoot, user, "/"); }

std::string FullyQualifyURL(const MESSAGECOMMANDPACK& command, std::string_view prefix, std::string_view folder) {
  if (prefix.empty()) prefix = EqualsNoCase(folder, kContactsDirectory) ? kContactsDirectory : kCalendarDirectory;
  const std::string user =
      GetPrincipalUserName(String_URLEncode(GetCurrentResourceUserId(command)), command.Resource.ResourcePostoffice);
  return Concat(RemoveTrailingSlashes(prefix), "/", user, folder);
}

std::string_view GetRelativeFolderFromRequest(const RequestAttributes& attributes) {
  if (attributes.IsGroupDAV) return "/";
  if (attributes.IsContact) return kContactsDirectory;
  if (attributes.IsDAVCalendarsRoot) return kCalendarDirectory;
  return attributes.IsTask ? kTasksDirectory : "";
}

std::string CALDAV_GetItemURL(std::string_view service_url, const ItemAddress& location, URLForm form) {
  if (form == URLForm::Unqualified) return Concat(RemoveTrailingSlashes(service_url), "/", location.Item);
  constexpr std::string_view kShortRoot = "/calendar/";
  return QualifiedItemURL(StartsWithNoCase(service_url, kShortRoot) ? kShortRoot : kCalendarHomeRoot, location);
}

std::string CardDAV_GetItemURL(const ItemAddress& location, URLForm form) {
  if (form == URLForm::Unqualified) return Concat("/", WithoutOuterSlashes(location.Folder), "/", location.Item);
  return QualifiedItemURL(kAddressBookHomeRoot, location);
}

std::optional<std::string> DAV_GetFileNameFromRequest(const MESSAGECOMMANDPACK& command) {
  std::string name = DecodeURLSegment(GetFileNameFromPath(TerminateAtChar(command.RequestURI, '?')));
  if (name.empty()) name = ItemIdOfTag(command.Header("If-Match").value_or(""));
  if (name.empty() || name.size() > kMaxItemIdLength) return std::nullopt;
  return name;
}

}  // namespace ombrelin
