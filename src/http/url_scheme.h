// The URLs that the library serves, and the tests that tell them apart. Every test ignores case.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "http/request_record.h"

namespace ombrelin {

inline constexpr std::string_view kActiveSyncRoot = "/Microsoft-Server-ActiveSync";
inline constexpr std::string_view kCalendarHomeRoot = "/dav/calendars/user/";
inline constexpr std::string_view kAddressBookHomeRoot = "/dav/addressbooks/user/";
inline constexpr std::string_view kPrincipalsRoot = "/tessaroute/principals/";
/// The principal that a stranger is told of.
inline constexpr std::string_view kStrangerPrincipal = "/tessaroute/principals/users/";
inline constexpr std::string_view kNotificationsRoot = "/tessaroute/notifications/";
inline constexpr std::string_view kCalendarDirectory = "/calendar";
inline constexpr std::string_view kTasksDirectory = "/tasks";
inline constexpr std::string_view kContactsDirectory = "/contacts";
inline constexpr std::string_view kWebCalDirectory = "/calendars";
inline constexpr std::string_view kAddressListDirectory = "/$VCFROOT";

enum class WellKnownService { None = 0, CalDAV = 1, CardDAV = 2 };

// Comparisons.

/// Whether the first segment of `uri` is `name`; a query may follow it directly.
bool ClientPathRootMatches(std::string_view uri, std::string_view name);

/// Whether the two are equal but for a trailing slash.
bool RequestURLMatches(std::string_view url, std::string_view request);

/// Whether `request` is `root`, which ends in a slash, with or without it, or lies under it.
bool DAV_IsRootFolderRequest(std::string_view request, std::string_view root);

/// Whether `href` is prefix + user "@" postoffice + suffix, with or without a trailing slash.
bool QualifiedURLMatches(const MESSAGECOMMANDPACK& command, std::string_view href, std::string_view prefix,
                         std::string_view suffix);

/// Whether the last segment of `href`, a trailing separator aside, is `name`.
bool URLMatchesCollection(std::string_view href, std::string_view name);

// URLs that name a user. "%40" is accepted wherever "@" is.

/// Whether the URI holds an "@".
bool IsFullyQualifiedRequest(std::string_view uri);

/// Whether the URI ends with its user "@" postoffice segment.
bool IsFullyQualifiedRootRequest(std::string_view uri);

/// Whether the URI's first "@" belongs to a user, not to the name of a vCard or calendar item.
bool CALDAV_URLContainsResource(std::string_view uri);

/// Whether the URI is "/", "\" or a fully qualified root.
bool IsRootRequest(std::string_view uri);

// Services and collections. Those of CalDAV, CardDAV and GroupDAV hold only while it is on.

/// Whether the URI begins with the ActiveSync root, whatever follows.
bool IsActiveSyncRequest(std::string_view uri);
bool IsSAPIRequest(std::string_view uri);
bool DAV_IsRootRequest(std::string_view uri);
bool GroupDAV_IsRequest(std::string_view uri);
WellKnownService DAV_IsWellKnownRequest(std::string_view uri);
bool CALDAV_IsPrincipalRequest(std::string_view uri);
bool DAV_IsPrincipalCollectionRequest(std::string_view uri);
bool CALDAV_IsNotificationRequest(std::string_view uri);
bool WEBCAL_IsCalendarRequest(std::string_view uri);
bool CALDAV_IsTaskRequest(std::string_view uri);
bool CardDAV_IsContactRequest(std::string_view uri);
bool CardDAV_IsGALRequest(std::string_view uri);
bool CalDAV_IsInbox(std::string_view uri);
bool CalDAV_IsOutbox(std::string_view uri);

// The caller's own URLs. Each test is false while nobody is logged in.

/// Whether the request is for the caller's principal, or for something under it.
/// The URI is the login user's own principal; the stranger's principal counts as that too once its client has logged
/// in, since it was told of it before.
bool DAV_IsAuthorizedPrincipalRequest(const MESSAGECOMMANDPACK& command);
bool CalDAV_IsCalendarHomeSet(const MESSAGECOMMANDPACK& command);
bool CalDAV_IsAddressBookHomeSet(const MESSAGECOMMANDPACK& command);
bool DAV_IsAddressBookHomeSet(const MESSAGECOMMANDPACK& command, std::string_view href);

// Making URLs.

/// The resource's mailbox, else the caller's.
const std::string& GetCurrentResourceUserId(const MESSAGECOMMANDPACK& command);

/// user "@" account.
std::string GetPrincipalUserName(std::string_view user, std::string_view account);

/// The home-sets of the current resource's user in the caller's postoffice, with a trailing slash.
std::string CalDAV_GetCalendarHomeSet(const MESSAGECOMMANDPACK& command);
std::string CardDAV_GetAddressBookHomeSet(const MESSAGECOMMANDPACK& command);

/// `url` with its blanks, ampersands and braces escaped for an href. An ampersand becomes
/// "%7Bamp%7D", which DecodeURLSegment turns back.
std::string EncodeSpecialURLCharacters(std::string_view url);

/// One segment of a URL as its sender meant it. The result may hold separators.
std::string DecodeURLSegment(std::string_view segment);

/// The decoded name of the published file that a WebCal URI ends with: it holds a ".", no "@" and
/// fewer than 64 characters. Access without a login is decided by this same test.
std::optional<std::string> WEBCAL_GetFileNameFromRequest(std::string_view uri);

/// Whether a WebCal URI names the owner's whole calendar: "/calendars" alone, or followed by nothing but a user
/// "@" postoffice segment. Any other URI without a published file's name names nothing.
bool WEBCAL_NamesWholeCalendar(std::string_view uri);

}  // namespace ombrelin
