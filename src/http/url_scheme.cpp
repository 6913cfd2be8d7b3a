/*
 * Tells request URIs apart by comparing text, and builds the URLs that name a user. The tests rest
 * on a few helpers: a prefix that must end where a segment ends, equality that overlooks one
 * trailing slash, and a search for the first at sign, plain or escaped. HomeSet makes the home-set
 * URLs from the request record, and the tests for them compare against that same text, so a change
 * to it alters both. Nothing here keeps state, but some tests also ask the configuration whether
 * their service is on.
 */
#include "http/url_scheme.h"

#include <algorithm>

#include "foundation/strings.h"
#include "foundation/url_coding.h"
#include "http/configuration.h"
#include "platform/paths.h"

namespace ombrelin {
namespace {

constexpr size_t kMaxPublishedNameLength = 63;

std::string_view WithoutTrailingSlash(std::string_view url) {
  return url.ends_with('/') ? url.substr(0, url.size() - 1) : url;
}

/// Whether `uri` is `directory`, or goes on from it with "/" or "?".
bool StartsAtDirectory(std::string_view uri, std::string_view directory) {
  if (!StartsWithNoCase(uri, directory)) return false;
  const std::string_view rest = uri.substr(directory.size());
  // Without this, "/calendarsold" would pass for "/calendars".
  return rest.empty() || rest.starts_with('/') || rest.starts_with('?');
}

bool MentionsDirectory(std::string_view uri, std::string_view directory) {
  // The second test finds the directory deeper in the path, as in "/dav/u@p/contacts/x", and there
  // it needs a slash after the name.
  return StartsAtDirectory(uri, directory) || ContainsNoCase(uri, Concat(directory, "/"));
}

/// The URI from its first "@", however that is spelt.
std::optional<std::string_view> FromAtSign(std::string_view uri) {
  // npos is the largest size_t, so the minimum is the earlier of the two spellings, and npos only
  // where neither occurs.
  const size_t at = std::min(uri.find('@'), uri.find("%40"));
  if (at == npos) return std::nullopt;
  return uri.substr(at);
}

/// Where the segment at the start of `text` ends.
size_t SegmentEnd(std::string_view text) {
  const size_t slash = text.find('/');
  // A backslash counts only where there is no slash at all: in "a\b/c" the segment ends at the
  // slash.
  return slash != npos ? slash : text.find('\\');
}

bool IsBareRoot(std::string_view uri) { return uri.empty() || uri == "/" || uri == "//"; }

std::string HomeSet(std::string_view root, const MESSAGECOMMANDPACK& command) {
  // The user may be the owner of the resource, but the postoffice is the caller's: resource
  // mailbox "ann" and postoffice "hill" give the root followed by "ann@hill/".
  return Concat(root, GetPrincipalUserName(GetCurrentResourceUserId(command), command.Postoffice), "/");
}

}  // namespace

bool ClientPathRootMatches(std::string_view uri, std::string_view name) {
  return uri.starts_with('/') && StartsAtDirectory(uri.substr(1), name);
}

bool RequestURLMatches(std::string_view url, std::string_view request) {
  return EqualsNoCase(WithoutTrailingSlash(url), WithoutTrailingSlash(request));
}

bool DAV_IsRootFolderRequest(std::string_view request, std::string_view root) {
  return StartsWithNoCase(request, root) || RequestURLMatches(root, request);
}

bool QualifiedURLMatches(const MESSAGECOMMANDPACK& command, std::string_view href, std::string_view prefix,
                         std::string_view suffix) {
  // The home set gives up its slash so that the suffix can bring one. Only `href` is decoded, as
  // the built URL is not escaped.
  return RequestURLMatches(Concat(WithoutTrailingSlash(HomeSet(prefix, command)), suffix), DecodeURLHexChars(href));
}

bool URLMatchesCollection(std::string_view href, std::string_view name) {
  return EqualsNoCase(GetFileNameFromPath(RemoveTrailingSlashes(href)), name);
}

bool IsFullyQualifiedRequest(std::string_view uri) { return FromAtSign(uri).has_value(); }

bool IsFullyQualifiedRootRequest(std::string_view uri) {
  const auto rest = FromAtSign(uri);
  if (!rest) return false;
  const size_t end = SegmentEnd(*rest);
  // A separator has to be the last character: "/u@p/" passes and "/u@p/x" does not.
  return end != npos ? end + 1 == rest->size() : !Contains(*rest, ".VCF");
}

bool CALDAV_URLContainsResource(std::string_view uri) {
  const auto rest = FromAtSign(uri);
  return rest && (SegmentEnd(*rest) != npos || !(ContainsNoCase(*rest, ".VCF") || ContainsNoCase(*rest, ".ICS")));
}

bool IsRootRequest(std::string_view uri) { return uri == "/" || uri == "\\" || IsFullyQualifiedRootRequest(uri); }

bool IsActiveSyncRequest(std::string_view uri) { return StartsWithNoCase(uri, kActiveSyncRoot); }

bool IsSAPIRequest(std::string_view uri) { return ContainsNoCase(uri, "/sapi"); }

bool DAV_IsRootRequest(std::string_view uri) { return IsBareRoot(uri) || IsFullyQualifiedRootRequest(uri); }

bool GroupDAV_IsRequest(std::string_view uri) { return IsBareRoot(uri) && GroupDAVStatus(); }

WellKnownService DAV_IsWellKnownRequest(std::string_view uri) {
  const std::string_view name = FindAfterSubString(uri, "/.well-known/").value_or("");
  if (ContainsNoCase(name, "caldav")) return WellKnownService::CalDAV;
  if (ContainsNoCase(name, "carddav")) return WellKnownService::CardDAV;
  return WellKnownService::None;
}

bool CALDAV_IsPrincipalRequest(std::string_view uri) { return DAV_IsRootFolderRequest(uri, kPrincipalsRoot); }

bool DAV_IsPrincipalCollectionRequest(std::string_view uri) { return RequestURLMatches(kPrincipalsRoot, uri); }

bool CALDAV_IsNotificationRequest(std::string_view uri) { return DAV_IsRootFolderRequest(uri, kNotificationsRoot); }

bool WEBCAL_IsCalendarRequest(std::string_view uri) {
  return StartsAtDirectory(uri, kWebCalDirectory) && CalDAVStatus();
}

bool CALDAV_IsTaskRequest(std::string_view uri) { return EqualsNoCase(uri, kTasksDirectory) && CalDAVStatus(); }

bool CardDAV_IsContactRequest(std::string_view uri) {
  return MentionsDirectory(uri, kContactsDirectory) && CardDAVStatus();
}

bool CardDAV_IsGALRequest(std::string_view uri) {
  // Only this escape is undone, and on a copy; the others stay as they were sent.
  const std::string plain = StringReplaceAll(uri, "%24VCFROOT", "$VCFROOT", Case::Insensitive);
  return MentionsDirectory(plain, kAddressListDirectory) && CardDAVStatus();
}

bool CalDAV_IsInbox(std::string_view uri) { return ContainsNoCase(DecodeURLHexChars(uri), "Inbox$"); }

bool CalDAV_IsOutbox(std::string_view uri) { return ContainsNoCase(DecodeURLHexChars(uri), "Outbox$"); }

bool DAV_IsAuthorizedPrincipalRequest(const MESSAGECOMMANDPACK& command) {
  if (command.Mailbox.empty()) return false;
  // A client that asked the root before it logged in follows the principal that it was given.
  if (RequestURLMatches(kStrangerPrincipal, DecodeURLHexChars(TerminateAtChar(command.RequestURI, '?')))) {
    // This answer is final, so a mailbox called "users" is not compared by name below.
    return command.AuthState == CredentialState::Authenticated;
  }
  const std::string user = IsFullyQualifiedRequest(command.RequestURI)
                               ? GetPrincipalUserName(command.Mailbox, command.Postoffice)
                               : command.Mailbox;
  // The slash after the user keeps "ann" from matching the principal of "anna".
  return StartsWithNoCase(DecodeURLHexChars(command.RequestURI), Concat(kPrincipalsRoot, user, "/"));
}

bool CalDAV_IsCalendarHomeSet(const MESSAGECOMMANDPACK& command) {
  return !command.Mailbox.empty() &&
         EqualsNoCase(CalDAV_GetCalendarHomeSet(command), DecodeURLHexChars(command.RequestURI));
}

bool CalDAV_IsAddressBookHomeSet(const MESSAGECOMMANDPACK& command) {
  return DAV_IsAddressBookHomeSet(command, command.RequestURI);
}

bool DAV_IsAddressBookHomeSet(const MESSAGECOMMANDPACK& command, std::string_view href) {
  // With empty names the home set would end in "/@/", which a URI could equal, so the login is
  // checked first.
  return !command.Mailbox.empty() && RequestURLMatches(CardDAV_GetAddressBookHomeSet(command), DecodeURLHexChars(href));
}

const std::string& GetCurrentResourceUserId(const MESSAGECOMMANDPACK& command) {
  // The reference points into `command` and is good only while the record lives.
  return command.Resource.ResourceMailbox.empty() ? command.Mailbox : command.Resource.ResourceMailbox;
}

std::string GetPrincipalUserName(std::string_view user, std::string_view account) { return Concat(user, "@", account); }

std::string CalDAV_GetCalendarHomeSet(const MESSAGECOMMANDPACK& command) { return HomeSet(kCalendarHomeRoot, command); }

std::string CardDAV_GetAddressBookHomeSet(const MESSAGECOMMANDPACK& command) {
  return HomeSet(kAddressBookHomeRoot, command);
}

std::string EncodeSpecialURLCharacters(std::string_view url) {
  // "R&D {x}" becomes "R%7Bamp%7DD%20%7Bx%7D". A percent sign is left alone, so escapes already in
  // `url` are not escaped twice.
  return ReplaceMultipleStrings(url, {{" ", "%20"}, {"&", "%7Bamp%7D"}, {"{", "%7B"}, {"}", "%7D"}});
}

std::string DecodeURLSegment(std::string_view segment) {
  // The escapes must be undone first: "%7Bamp%7D" turns into "{amp}" and only then into "&".
  return StringReplaceAll(DecodeURLHexChars(segment), "{amp}", "&");
}

std::optional<std::string> WEBCAL_GetFileNameFromRequest(std::string_view uri) {
  // The query and the directories are cut off before decoding, so an escaped "?" or "/" stays in
  // the name. The tests below see the decoded text, where "%40" counts as an at sign.
  std::string name = DecodeURLSegment(GetFileNameFromPath(TerminateAtChar(uri, '?')));
  if (!Contains(name, ".") || Contains(name, "@") || name.size() > kMaxPublishedNameLength) return std::nullopt;
  return name;
}

bool WEBCAL_NamesWholeCalendar(std::string_view uri) {
  const std::string path = DecodeURLSegment(TerminateAtChar(uri, '?'));
  // Cuts by length without looking at the prefix, so the URI must already be known to start with
  // the directory. The min keeps substr from throwing on a shorter path. `path` has to outlive the
  // views taken from it.
  const std::string_view rest = std::string_view(path).substr(std::min(path.size(), kWebCalDirectory.size()));
  int users = 0;
  for (const std::string_view segment : SplitDelimitedString(rest, '/')) {
    if (segment.empty()) continue;
    // "/calendars/u@p/" has one user segment and passes; "/calendars/u@p/x" fails on "x", and a
    // second user segment fails on the count.
    if (!Contains(segment, "@") || ++users > 1) return false;
  }
  return true;
}

}  // namespace ombrelin
