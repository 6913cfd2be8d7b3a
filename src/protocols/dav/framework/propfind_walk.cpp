#include "protocols/dav/framework/propfind_walk.h"

#include "foundation/files.h"
#include "foundation/folder_name_coding.h"
#include "foundation/strings.h"
#include "http/configuration.h"
#include "http/url_scheme.h"
#include "platform/paths.h"
#include "protocols/dav/framework/item_hrefs.h"
#include "protocols/dav/framework/item_listing.h"
#include "protocols/dav/framework/item_urls.h"
#include "protocols/dav/framework/resource_folder.h"
#include "protocols/dav/properties/property_values.h"
#include "protocols/dav/webcal/webcal_files.h"
#include "providers/directory.h"
#include "providers/postoffices.h"
#include "store/folders/folder_access.h"
#include "store/folders/folder_paths.h"
#include "store/index/folder_listing.h"

namespace ombrelin {
namespace {

struct Walk {
  Multistatus& Answer;
  const RequestAttributes& Attributes;
  const MESSAGECOMMANDPACK& Command;
  std::string Path;  ///< the request's URI, decoded, without its query
};

/// Whether the URI ends in an item's name: what follows its user "@" postoffice segment holds a ".". A folder whose
/// name holds one is still a folder, and an entry of the address list is an item without one.
bool IsItemRequest(const Walk& walk) {
  // The address list's entries need no "." to be entries.
  if (walk.Attributes.IsGAL) {
    return !EqualsNoCase(GetFileNameFromPath(RemoveTrailingSlashes(walk.Path)), TrimLeft(kAddressListDirectory, "/"));
  }
  std::string_view rest = walk.Path;
  if (const size_t at = rest.find('@'); at != npos) {
    const size_t slash = rest.find('/', at);
    rest = slash == npos ? std::string_view() : rest.substr(slash);
  }
  const std::string_view last = GetFileNameFromPath(rest);
  if (rest.ends_with('/') || !Contains(last, ".")) return false;
  const std::string folder = EncodeUTF8To7Bit_Ex(last);
  return !EqualsNoCase(GetFileNameFromPath(walk.Command.Resource.ResourceFolder), folder);
}

/// The short forms of the default collections, which list their items but no folders.
bool IsDefaultCollectionURI(const Walk& walk) {
  const MESSAGECOMMANDPACK& command = walk.Command;
  return QualifiedURLMatches(command, walk.Path, "/contacts/", "/contacts") ||
         QualifiedURLMatches(command, walk.Path, "/calendar/", "/calendar") ||
         RequestURLMatches("/contacts", walk.Path);
}

CollectionRole RoleOfRequest(const RequestAttributes& attributes) {
  if (attributes.IsCalendarHome) return CollectionRole::CalendarHome;
  if (attributes.IsAddressBookHome) return CollectionRole::AddressBookHome;
  if (attributes.IsGAL || attributes.IsContactCollection() || attributes.IsContactsPath) {
    return CollectionRole::AddressBook;
  }
  if (attributes.IsTaskCollection()) return CollectionRole::Tasks;
  if (attributes.IsCalendarCollection()) return CollectionRole::Calendar;
  if (attributes.IsAuthorizedPrincipal) return CollectionRole::Principal;
  return CollectionRole::Plain;
}

/// The href of a folder of the resource's mailbox under a home root.
std::string FolderHref(const Walk& walk, std::string_view root, std::string_view folder) {
  std::string path =
      Concat(root, GetPrincipalUserName(GetCurrentResourceUserId(walk.Command), ResourcePostoffice(walk.Command)));
  for (const std::string_view segment : SplitDelimitedString(folder, '/')) {
    if (!segment.empty()) path += "/" + Encode7BitToBitToUTF8(segment);
  }
  return HrefOf(path + "/");
}

/// Another user's folders are listed only where the caller has been given access to them.
bool MayList(const MESSAGECOMMANDPACK& command, std::string_view folder) {
  const TQ_RESOURCE& resource = command.Resource;
  if (resource.ResourceMailbox.empty() || (EqualsNoCase(resource.ResourceMailbox, command.Mailbox) &&
                                           EqualsNoCase(ResourcePostoffice(command), command.Postoffice))) {
    return true;
  }
  const std::string key = Concat("SF:", ResourcePostoffice(command), "/", resource.ResourceMailbox, folder);
  return GetAccess(key, command.Mailbox, command.Postoffice).has_value();
}

void ReportFolder(const Walk& walk, std::string_view root, std::string_view folder, CollectionRole role) {
  walk.Answer.Report({.Class = ObjectClass::Collection,
                      .Role = role,
                      .Href = FolderHref(walk, root, folder),
                      .Folder = std::string(TrimLeft(folder, "/"))});
}

// A GroupDAV client finds every collection at the root.
bool ListsAddressBooks(const RequestAttributes& attributes) {
  return attributes.IsAddressBookHome || attributes.IsContactsPath || attributes.IsGroupDAV;
}

bool ListsCalendars(const RequestAttributes& attributes) {
  return attributes.IsCalendarHome || attributes.IsCalendarPath || attributes.IsGroupDAV;
}

/// The file area is listed at the bare root alone: a home-set, or a principal, is a root too.
bool ListsFileArea(const RequestAttributes& attributes) {
  return attributes.IsDAVRoot && !attributes.IsFullyQualifiedRoot && HTTPFileRootEnabled();
}

/// Whether a walk with a depth reports collections: those below a root, a home-set, "/calendar" or "/contacts".
bool ListsCollections(const Walk& walk) {
  const RequestAttributes& attributes = walk.Attributes;
  if (IsItemRequest(walk) || IsDefaultCollectionURI(walk) || attributes.IsHomeSubPath) return false;
  return ListsAddressBooks(attributes) || ListsCalendars(attributes) || ListsFileArea(attributes);
}

/// The store's collections below a root, a home-set, "/calendar" or "/contacts".
void ListStoreCollections(const Walk& walk) {
  const RequestAttributes& attributes = walk.Attributes;
  const MESSAGECOMMANDPACK& command = walk.Command;
  const bool lists_contacts = ListsAddressBooks(attributes);
  const bool lists_calendars = ListsCalendars(attributes);
  if (!lists_contacts && !lists_calendars) return;

  const std::string_view postoffice = ResourcePostoffice(command);
  const std::string mailbox = GetCurrentResourceUserId(command);
  const auto root = GetFolderRootPath(postoffice, mailbox);
  if (!root) return;
  for (const FolderListingInformation& listed :
       ProcessListCommandRecursive({.Mailbox = mailbox, .Postoffice = std::string(postoffice)}, *root)) {
    const std::string& folder = listed.Folder.RelativeFolderPath;
    if (folder.empty() || !MayList(command, folder)) continue;
    const std::string container = GetContainerClass(postoffice, mailbox, folder);
    if (lists_contacts && container == kContactContainer) {
      ReportFolder(walk, kAddressBookHomeRoot, folder, CollectionRole::AddressBook);
    } else if (lists_calendars && container == kTaskContainer && command.ClientKind != ClientFamily::Rim) {
      ReportFolder(walk, kCalendarHomeRoot, folder, CollectionRole::Tasks);
    } else if (lists_calendars && container == kCalendarContainer) {
      ReportFolder(walk, kCalendarHomeRoot, folder, CollectionRole::Calendar);
    }
  }
  if (!lists_calendars) return;
  walk.Answer.Report({.Class = ObjectClass::ScheduleInbox,
                      .Role = CollectionRole::CalendarHome,
                      .Href = FolderHref(walk, kCalendarHomeRoot, "Inbox$"),
                      .Folder = "Inbox$"});
  walk.Answer.Report({.Class = ObjectClass::ScheduleOutbox,
                      .Role = CollectionRole::CalendarHome,
                      .Href = FolderHref(walk, kCalendarHomeRoot, "Outbox$"),
                      .Folder = "Outbox$"});
}

/// The collections below a root, a home-set, "/calendar" or "/contacts"; at the DAV root the file area comes last.
void ListCollections(const Walk& walk) {
  ListStoreCollections(walk);
  if (ListsFileArea(walk.Attributes)) {
    walk.Answer.Report({.Class = ObjectClass::Collection, .Role = CollectionRole::Files, .Href = "/MyFiles/"});
  }
}

void ReportRequestURI(const Walk& walk) {
  const RequestAttributes& attributes = walk.Attributes;
  const ObjectClass object_class = attributes.IsInbox    ? ObjectClass::ScheduleInbox
                                   : attributes.IsOutbox ? ObjectClass::ScheduleOutbox
                                                         : ObjectClass::Collection;
  walk.Answer.Report({.Class = object_class,
                      .Role = RoleOfRequest(attributes),
                      .Href = HrefOf(walk.Path + "/"),
                      .Folder = walk.Command.Resource.ResourceFolder});
}

bool IsStoreCollectionRequest(const RequestAttributes& attributes) {
  return attributes.IsCalendarCollection() || attributes.IsTaskCollection() || attributes.IsContactCollection() ||
         attributes.IsGAL || attributes.IsTask || attributes.IsContactsPath || attributes.IsCalendarPath ||
         (attributes.IsContact && !attributes.IsAddressBookHome) ||
         (attributes.IsDAVCalendarsRoot && !attributes.IsCalendarHome && !attributes.IsInbox && !attributes.IsOutbox);
}

ObjectClass ListedClass(const RequestAttributes& attributes) {
  const ObjectClass object_class = GetObjectTypeFromRequest(attributes);
  return object_class == ObjectClass::Contact ? ObjectClass::ContactOrGroup : object_class;
}

bool ReportRequestedItem(const Walk& walk) {
  auto name = ClientItemName(walk.Command.RequestURI);
  if (!name) name = DAV_GetFileNameFromRequest(walk.Command);
  if (!name) return false;
  if (walk.Attributes.IsGAL) {
    const DirectoryFilter filter{.Postoffice = walk.Command.Postoffice, .DirectoryId = *name};
    const auto entry = Directory_FindFirstEntry(filter);
    return entry && walk.Answer.Report({.Class = ObjectClass::DirectoryEntry,
                                        .Role = CollectionRole::AddressBook,
                                        .Href = HrefOf(walk.Path),
                                        .Folder = "$VCFROOT",
                                        .Name = *name,
                                        .Address = &*entry});
  }
  const ObjectClass object_class = ListedClass(walk.Attributes);
  if (!IsStoreItem(object_class) && object_class != ObjectClass::ContactOrGroup) return false;
  return ReportvCalendarItem(walk.Answer, walk.Command.Resource.ResourceFolder, *name, object_class);
}

void ListItems(const Walk& walk) {
  if (walk.Attributes.IsGAL) {
    ReportDirectoryItems(walk.Answer);
    return;
  }
  const ObjectClass object_class = ListedClass(walk.Attributes);
  const std::string& folder = walk.Command.Resource.ResourceFolder;
  if (folder.empty() || (!IsStoreItem(object_class) && object_class != ObjectClass::ContactOrGroup)) return;
  ReportFolderItems(walk.Answer, nullptr, folder, object_class);
}

/// Each principal is described as its own user's.
void ListPrincipals(const Walk& walk) {
  const MESSAGECOMMANDPACK& command = walk.Command;
  MESSAGECOMMANDPACK principal = command;
  for (auto mailbox = MailboxFindFirst(command.Postoffice); mailbox; mailbox = MailboxFindNext(*mailbox)) {
    const std::string user = GetPrincipalUserName(mailbox->Mailbox, command.Postoffice);
    principal.Resource.ResourceMailbox = mailbox->Mailbox;
    principal.Resource.ResourcePostoffice = command.Postoffice;
    walk.Answer.ReportPrincipal(
        {.Class = ObjectClass::Principal, .Href = HrefOf(Concat(kPrincipalsRoot, user, "/")), .Name = user}, principal);
  }
}

/// Whether the URL names a folder below a user's home-set, in its long form or in the short one
/// ("/contacts/" user "@" postoffice "/Friends").
bool NamesFolderOfHome(const Walk& walk) {
  if (walk.Attributes.IsHomeSubPath) return true;
  const bool short_form = StartsWithNoCase(walk.Path, "/contacts/") || StartsWithNoCase(walk.Path, "/calendar/");
  return short_form && Contains(walk.Path, "@") && walk.Attributes.FolderPath.size() > 1;
}

/// Whether the folder that a URL below a home-set names is there. The scheduling boxes and the address list are
/// always there.
bool HomeFolderExists(const Walk& walk) {
  const RequestAttributes& attributes = walk.Attributes;
  if (attributes.IsInbox || attributes.IsOutbox || attributes.IsGAL) return true;
  const auto directory = GetFolderRootPath(ResourcePostoffice(walk.Command), GetCurrentResourceUserId(walk.Command),
                                           attributes.FolderPath);
  return directory && FolderExists(*directory);
}

/// For a URL below a home-set whose folder is not there: the class of an item whose name has no ".", as
/// "team-meeting", when the URL's parent is the resource's collection of calendar items or cards. Nothing for any
/// other URL.
std::optional<ObjectClass> BareItemClass(const Walk& walk) {
  const RequestAttributes& attributes = walk.Attributes;
  if (walk.Path.ends_with('/')) return std::nullopt;
  const std::string_view parent = TrimLeft(GetParentFromPath(attributes.FolderPath), "/");
  if (!EqualsNoCase(parent, TrimLeft(walk.Command.Resource.ResourceFolder, "/"))) return std::nullopt;
  const std::string container =
      GetContainerClass(ResourcePostoffice(walk.Command), GetCurrentResourceUserId(walk.Command), parent);
  if (container == kCalendarContainer) return ObjectClass::Appointment;
  if (container == kTaskContainer) return ObjectClass::Task;
  if (container == kContactContainer) return ObjectClass::ContactOrGroup;
  return std::nullopt;
}

/// The item of the resource's folder that the URL's last segment names.
bool ReportNamedItem(const Walk& walk, ObjectClass object_class) {
  const auto name = ClientItemName(walk.Command.RequestURI);
  return name && ReportvCalendarItem(walk.Answer, walk.Command.Resource.ResourceFolder, *name, object_class);
}

/// A URI under "/calendars" names the owner's whole calendar or a file published there; anything else is not there.
bool ReportPublishedCalendar(const Walk& walk) {
  const auto name = WEBCAL_GetFileNameFromRequest(walk.Command.RequestURI);
  if (name) {
    const auto path = PublishedCalendarPath(walk.Command, *name);
    if (!path || !FileExists(*path)) return false;
  } else if (!WEBCAL_NamesWholeCalendar(walk.Command.RequestURI)) {
    return false;
  }
  return walk.Answer.Report(
      {.Class = ObjectClass::PublishedCalendar, .Href = HrefOf(walk.Path), .Name = name.value_or("")});
}

}  // namespace

bool WalkPropfind(Multistatus& answer) {
  const MESSAGECOMMANDPACK& command = answer.Command();
  const RequestAttributes& attributes = answer.Attributes();
  const Walk walk{answer, attributes, command, DecodeURLSegment(TerminateAtChar(command.RequestURI, '?'))};

  if (attributes.IsWebCal) return ReportPublishedCalendar(walk);
  if (const auto item_class = ShortFormCalendarItemClass(attributes, command))
    return ReportNamedItem(walk, *item_class);
  const bool is_item = IsItemRequest(walk);
  // A qualified URL of a folder is looked for below its owner's home, as the long form is.
  if ((is_item || !Contains(walk.Path, "@")) && NamesOtherContactsFolder(attributes, command, is_item)) return false;
  if (NamesFolderOfHome(walk) && !is_item && !HomeFolderExists(walk)) {
    const auto bare_item = BareItemClass(walk);
    return bare_item && ReportNamedItem(walk, *bare_item);
  }
  const bool has_depth = attributes.Depth != 0;
  if (has_depth && ListsCollections(walk)) ListCollections(walk);
  if (!is_item) ReportRequestURI(walk);
  if (IsStoreCollectionRequest(attributes)) {
    if (is_item) return ReportRequestedItem(walk);
    if (has_depth && !attributes.IsAddressBookHome) ListItems(walk);
  }
  if (attributes.IsPrincipalCollection && has_depth) ListPrincipals(walk);
  return true;
}

bool WalkListsCollections(Multistatus& answer) {
  const MESSAGECOMMANDPACK& command = answer.Command();
  const RequestAttributes& attributes = answer.Attributes();
  return !attributes.IsWebCal &&
         ListsCollections({answer, attributes, command, DecodeURLSegment(TerminateAtChar(command.RequestURI, '?'))});
}

}  // namespace ombrelin
