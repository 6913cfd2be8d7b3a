#include "http/request_attributes.h"

#include "foundation/folder_name_coding.h"
#include "foundation/strings.h"
#include "platform/paths.h"
#include "store/folders/folder_access.h"
#include "store/folders/folder_options.h"

namespace ombrelin {
namespace {

constexpr std::string_view kCalendarRoot = "/calendar/";
constexpr std::string_view kContactsRoot = "/contacts/";
constexpr std::string_view kWebCalRoot = "/calendars/";
constexpr std::string_view kDAVPath = "/dav/";

void ClassifyDAVURL(std::string_view uri, RequestAttributes& attributes) {
  attributes.WellKnownKind = DAV_IsWellKnownRequest(uri);
  attributes.IsWebCal = WEBCAL_IsCalendarRequest(uri);
  attributes.IsGroupDAV = GroupDAV_IsRequest(uri);
  attributes.IsDAVRoot = DAV_IsRootRequest(uri);
  attributes.IsDAVPath = RequestURLMatches(kDAVPath, uri);
  attributes.IsDAVCalendarsRoot = DAV_IsRootFolderRequest(uri, kCalendarHomeRoot);
  attributes.IsDAVAddressBooksRoot = DAV_IsRootFolderRequest(uri, kAddressBookHomeRoot);
  attributes.IsCalendarRoot = DAV_IsRootFolderRequest(uri, kCalendarRoot);
  attributes.IsContactsRoot = DAV_IsRootFolderRequest(uri, kContactsRoot);
  attributes.IsPrincipal = CALDAV_IsPrincipalRequest(uri);
  attributes.IsPrincipalCollection = DAV_IsPrincipalCollectionRequest(uri);
  attributes.IsCalendarHome = StartsWithNoCase(uri, kCalendarHomeRoot);
  attributes.IsAddressBookHome = StartsWithNoCase(uri, kAddressBookHomeRoot);
  attributes.IsFullyQualified = IsFullyQualifiedRequest(uri);
  attributes.IsFullyQualifiedRoot = IsFullyQualifiedRootRequest(uri);
  attributes.IsTask = CALDAV_IsTaskRequest(uri);
  attributes.IsContact = CardDAV_IsContactRequest(uri) || attributes.IsAddressBookHome;
  attributes.IsGAL = CardDAV_IsGALRequest(uri);
  attributes.IsInbox = CalDAV_IsInbox(uri);
  attributes.IsOutbox = CalDAV_IsOutbox(uri);
}

/// The start of the URI that names neither a user nor a folder; nothing when the URI names no collection.
std::optional<std::string_view> FindRoot(std::string_view uri, const RequestAttributes& attributes) {
  for (const std::string_view root :
       {kCalendarHomeRoot, kAddressBookHomeRoot, kPrincipalsRoot, kNotificationsRoot, kCalendarRoot}) {
    if (DAV_IsRootFolderRequest(uri, root)) return root;
  }
  if (attributes.IsWebCal) return kWebCalRoot;
  if (attributes.IsDAVPath) return kDAVPath;
  if (attributes.IsContact && attributes.IsContactsRoot) return kContactsRoot;
  if (attributes.IsContact || attributes.IsGAL || attributes.IsFullyQualifiedRoot) return "/";
  return std::nullopt;
}

/// Reads a leading user "@" postoffice segment, and gives what follows it.
std::string_view TakeLogin(std::string_view path, RequestAttributes& attributes) {
  const std::string_view segment = TerminateAtChar(path, '/');
  const std::string login = DecodeURLSegment(segment);
  const auto names = SplitOnce(login, "@");
  if (!names || !CALDAV_URLContainsResource(path)) return path;
  attributes.LoginName = names->first;
  attributes.LoginDomain = names->second;
  return path.substr(segment.size());
}

/// The folder of an item that stands directly under `root`.
std::string_view DefaultFolder(std::string_view root) {
  for (const std::string_view directory : {kCalendarDirectory, kContactsDirectory}) {
    if (Contains(root, directory)) return directory;
  }
  return {};
}

void ParseURISegments(std::string_view uri, RequestAttributes& attributes) {
  const auto root = FindRoot(uri, attributes);
  if (!root) return;
  std::string_view path = TerminateAtChar(uri, '?');
  if (path.size() > root->size()) path.remove_prefix(root->size());
  path = TrimLeft(TakeLogin(TrimLeft(path, "/"), attributes), "/");

  if (EqualsAnyNoCase(attributes.Verb, {"put", "get", "head", "delete"})) {
    const size_t slash = path.rfind('/');
    attributes.ItemName = DecodeURLSegment(slash == npos ? path : path.substr(slash + 1));
    path = slash == npos ? DefaultFolder(*root) : path.substr(0, slash);
  }
  for (const std::string_view segment : SplitDelimitedString(path, '/')) {
    if (!segment.empty()) attributes.FolderPath += "/" + EncodeUTF8To7Bit_Ex(DecodeURLSegment(segment));
  }
}

void ClassifyFolder(RequestAttributes& attributes) {
  attributes.IsCalendarPath = EqualsNoCase(attributes.FolderPath, kCalendarDirectory);
  attributes.IsContactsPath = EqualsNoCase(attributes.FolderPath, kContactsDirectory);
  attributes.IsHomeSubPath =
      (attributes.IsAddressBookHome || attributes.IsCalendarHome) && attributes.FolderPath.size() > 1;
  attributes.IsCalendar = attributes.IsDAVCalendarsRoot;
  attributes.IsCollection =
      attributes.IsTask || attributes.IsCalendar || attributes.IsContact || attributes.IsCalendarRoot;
}

void ParseURLPrefix(std::string_view uri, RequestAttributes& attributes) {
  struct Rule {
    bool Applies;
    URLPrefixKind Kind;
    std::string_view Prefix;
  };
  // The last rule that applies decides. WebCal is last, because its files lie in "/calendar" too.
  const Rule rules[] = {
      {attributes.IsFullyQualifiedRoot, URLPrefixKind::Calendar, kCalendarHomeRoot},
      {attributes.IsCalendarPath, URLPrefixKind::Calendar, kCalendarRoot},
      {attributes.IsContactsPath, URLPrefixKind::AddressBook, kContactsRoot},
      {attributes.IsCalendarRoot, URLPrefixKind::Calendar, kCalendarRoot},
      {attributes.IsDAVCalendarsRoot, URLPrefixKind::Calendar, kCalendarHomeRoot},
      {attributes.IsDAVAddressBooksRoot, URLPrefixKind::AddressBook, kAddressBookHomeRoot},
      {attributes.IsContact || attributes.IsGAL, URLPrefixKind::AddressBook, kAddressBookHomeRoot},
      {CALDAV_IsNotificationRequest(uri), URLPrefixKind::Calendar, kNotificationsRoot},
      {attributes.IsDAVPath, URLPrefixKind::Principals, "/dav//"},
      {attributes.IsPrincipal, URLPrefixKind::Principals, kPrincipalsRoot},
      {attributes.IsWebCal, URLPrefixKind::WebCal, kWebCalRoot},
  };
  for (const Rule& rule : rules) {
    if (!rule.Applies) continue;
    attributes.PrefixKind = rule.Kind;
    attributes.URLPrefix = rule.Prefix;
  }
}

}  // namespace

void RequestAttributes::ParseRequest(const MESSAGECOMMANDPACK& command) {
  Verb = GetHTTPVerb(command.Headers).value_or("");
  ParseURI(command.RequestURI);
  VerbURI = CrackRequestVerb(command.Headers).URI;
  HTTPVersion = GetHTTPVersion(command.Headers).value_or("");
  HasMailbox = !command.Mailbox.empty();
  IsAnonymous = EqualsNoCase(command.Mailbox, kAnonymousMailbox);
  IsAuthorizedPrincipal = IsPrincipal && DAV_IsAuthorizedPrincipalRequest(command);
  IsCalendarHome = IsDAVCalendarsRoot && CalDAV_IsCalendarHomeSet(command);
  IsAddressBookHome = IsDAVAddressBooksRoot && CalDAV_IsAddressBookHomeSet(command);
  // A request without the header asks for all the way down.
  const auto depth = command.Header("Depth");
  Depth = !depth || EqualsNoCase(Trim(*depth), "infinity") ? kInfiniteDepth : ToInt(*depth);
}

void RequestAttributes::ParseURI(std::string_view uri) {
  RequestAttributes parsed;
  parsed.Verb = Verb;
  parsed.IsActiveSync = IsActiveSyncRequest(uri);
  parsed.IsMyFiles = ClientPathRootMatches(uri, "MyFiles");
  parsed.IsAutodiscover = ClientPathRootMatches(uri, "Autodiscover");
  // A file's name or a query may hold "@", "/contacts/" or anything else without meaning a collection.
  if (!parsed.IsActiveSync && !parsed.IsMyFiles) {
    ClassifyDAVURL(uri, parsed);
    ParseURISegments(uri, parsed);
    ClassifyFolder(parsed);
    ParseURLPrefix(uri, parsed);
  }
  *this = std::move(parsed);
}

void RequestAttributes::GetContainerClass(std::string_view account, std::string_view mailbox, std::string_view folder) {
  ContainerClass = ombrelin::GetContainerClass(account, mailbox, folder);
  if (ContainerClass == kCalendarContainer) IsCalendar = true;
  if (ContainerClass == kTaskContainer) IsTask = true;
  if (ContainerClass == kContactContainer) IsContact = true;
}

bool RequestAttributes::IsEntryPoint() const {
  return IsDAVCalendarsRoot || IsCalendarPath || IsContactsPath || IsDAVPath;
}

bool RequestAttributes::IsCalendarCollection() const {
  return ContainerClass == kCalendarContainer || FolderPath == kCalendarDirectory;
}

bool RequestAttributes::IsTaskCollection() const {
  return ContainerClass == kTaskContainer || FolderPath == kTasksDirectory;
}

bool RequestAttributes::IsContactCollection() const { return ContainerClass == kContactContainer; }

RequestAttributes RequestAttributes::Clone() const {
  RequestAttributes copy;
  copy.WellKnownKind = WellKnownKind;
  copy.PrefixKind = PrefixKind;
  copy.URLPrefix = URLPrefix;
  copy.LoginName = LoginName;
  copy.LoginDomain = LoginDomain;
  copy.FolderPath = FolderPath;
  copy.ItemName = ItemName;
  copy.Depth = Depth;
  copy.RelativeURI = RelativeURI;
  copy.Href = Href;
  return copy;
}

std::string GetContainerClass(std::string_view account, std::string_view mailbox, std::string_view folder) {
  const std::string_view name = TrimLeft(folder, kPathSeparators);
  if (name.empty()) return {};
  if (EqualsNoCase(name, "calendar")) return std::string(kCalendarContainer);
  if (EqualsNoCase(name, "tasks")) return std::string(kTaskContainer);
  if (EqualsNoCase(name, "contacts")) return std::string(kContactContainer);
  return GetFolderOption(account, mailbox, Concat("\\", name), "container-class").value_or("");
}

}  // namespace ombrelin
