// A request's URL, classified once, so that handlers test flags instead of parsing it again.
#pragma once

#include <string>
#include <string_view>

#include "http/request_record.h"
#include "http/url_scheme.h"

namespace ombrelin {

inline constexpr std::string_view kCalendarContainer = "IPF.Appointment";
inline constexpr std::string_view kTaskContainer = "IPF.Task";
inline constexpr std::string_view kContactContainer = "IPF.Contact";

/// What "Depth: infinity" counts as.
inline constexpr int kInfiniteDepth = 10000;

/// What a request's URL means. A plain value: copy it to describe another entry of a listing.
struct RequestAttributes {
  // The service.
  bool IsActiveSync = false;  ///< The one test that both the login and the handler go by.
  bool IsAutodiscover = false;
  bool IsMyFiles = false;
  bool IsWebCal = false;
  bool IsGroupDAV = false;
  WellKnownService WellKnownKind = WellKnownService::None;

  // The root that the URL is, or lies under.
  bool IsDAVRoot = false;              ///< Is "/", or a fully qualified root.
  bool IsDAVPath = false;              ///< Is "/dav/".
  bool IsDAVCalendarsRoot = false;     ///< Lies under "/dav/calendars/user/".
  bool IsDAVAddressBooksRoot = false;  ///< Lies under "/dav/addressbooks/user/".
  bool IsCalendarRoot = false;         ///< Lies under "/calendar/".
  bool IsContactsRoot = false;         ///< Lies under "/contacts/".
  bool IsPrincipal = false;
  bool IsPrincipalCollection = false;
  bool IsAuthorizedPrincipal = false;  ///< The caller's own principal.
  bool IsCalendarHome = false;         ///< The home-set itself, of the resource's user.
  bool IsAddressBookHome = false;      ///< The home-set itself, of the resource's user.
  bool IsHomeSubPath = false;          ///< A folder inside anybody's home-set.
  bool IsFullyQualified = false;
  bool IsFullyQualifiedRoot = false;

  // The collection.
  bool IsCollection = false;
  bool IsCalendar = false;
  bool IsTask = false;
  bool IsContact = false;
  bool IsGAL = false;
  bool IsInbox = false;
  bool IsOutbox = false;
  bool IsCalendarPath = false;  ///< FolderPath is "/calendar".
  bool IsContactsPath = false;  ///< FolderPath is "/contacts".
  std::string ContainerClass;

  // The caller.
  bool HasMailbox = false;
  bool IsAnonymous = false;

  // The parts of the URL. Percent escapes are already undone: do not decode them again.
  URLPrefixKind PrefixKind = URLPrefixKind::None;
  std::string URLPrefix;
  std::string LoginName;    ///< The "jo" of ".../jo@po/...".
  std::string LoginDomain;  ///< The "po".
  std::string FolderPath;   ///< "/Work/Team", in the store's 7-bit coding.
  std::string ItemName;     ///< For GET, HEAD, PUT and DELETE only.

  // The rest of the request.
  std::string Verb;
  std::string VerbURI;
  std::string HTTPVersion;
  int Depth = 0;  ///< kInfiniteDepth for "infinity", and for a request without the header

  // For the DAV property engine, which describes one entry at a time.
  std::string RelativeURI;
  std::string Href;

  /// Classifies the request anew. The outcome depends on the record alone, not on earlier calls.
  void ParseRequest(const MESSAGECOMMANDPACK& command);

  /// Keeps Verb, sets what depends on it and the URI, and clears the rest. The two home flags then hold for every URL
  /// under their root, since it is not known who is asking.
  void ParseURI(std::string_view uri);

  /// Looks up ContainerClass, and sets IsCalendar, IsTask or IsContact when it is one of theirs.
  void GetContainerClass(std::string_view account, std::string_view mailbox, std::string_view folder);

  bool IsEntryPoint() const;
  bool IsCalendarCollection() const;
  bool IsTaskCollection() const;
  bool IsContactCollection() const;

  /// A copy of the depth and of the parts of the URL, with no flag set.
  RequestAttributes Clone() const;
};

/// The class of a mailbox's folder: fixed for the three default collections, else the folder's
/// "container-class" option; empty when it has none.
std::string GetContainerClass(std::string_view account, std::string_view mailbox, std::string_view folder);

}  // namespace ombrelin
