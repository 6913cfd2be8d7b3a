/*
 * Translates a request into the resource it concerns, an owner and a folder, and answers what
 * rights a user has on it. GetResourceFromRequest picks a rule by the request's attributes; the
 * rules take the owner from the login or, by way of CALDAV_GetResourceFromRequest, from the URL.
 * WithText derives the "SF:" key under which CALDAV_HasAccess looks up rights, so owner and folder
 * must be final before it is called.
 */
#include "access/resources.h"

#include "foundation/files.h"
#include "foundation/strings.h"
#include "http/file_area_paths.h"
#include "platform/paths.h"
#include "store/folders/folder_access.h"
#include "store/folders/folder_names.h"
#include "store/folders/folder_paths.h"

namespace ombrelin {
namespace {

std::string ResourceKey(const TQ_RESOURCE& resource, std::string_view folder) {
  return Concat("SF:", resource.ResourcePostoffice, "/", resource.ResourceMailbox, "/", folder);
}

bool HasOwner(const TQ_RESOURCE& resource) {
  return !resource.ResourcePostoffice.empty() && !resource.ResourceMailbox.empty();
}

TQ_RESOURCE WithText(TQ_RESOURCE resource) {
  // Without both parts of the owner there is no key, and the text is emptied.
  resource.ResourceText = HasOwner(resource) ? ResourceKey(resource, resource.ResourceFolder) : "";
  return resource;
}

// Sets no ResourceText; callers that need the key pass the result through WithText.
TQ_RESOURCE OwnResource(const MESSAGECOMMANDPACK& command, std::string_view folder = {}) {
  TQ_RESOURCE resource;
  resource.ResourcePostoffice = command.Postoffice;
  resource.ResourceMailbox = command.Mailbox;
  resource.ResourceFolder = folder;
  return resource;
}

// The folder's container class decides, not its name, so a calendar called "Work" counts as well.
bool IsCollectionFolder(const RequestAttributes& attributes, std::string_view folder) {
  const std::string container = GetContainerClass(attributes.LoginDomain, attributes.LoginName, folder);
  return container == kCalendarContainer || container == kTaskContainer || container == kContactContainer;
}

bool FolderIsThere(const RequestAttributes& attributes, std::string_view folder) {
  const auto directory = GetFolderRootPath(attributes.LoginDomain, attributes.LoginName, folder);
  return directory && FolderExists(*directory);
}

// Tries the URL's path as a folder, then its parent, and falls back on a default folder by kind.
// For a PROPFIND on "Work/a.ics" the path is no collection but "Work" is, so "Work" is returned.
std::string_view FolderNamedByURL(const RequestAttributes& attributes) {
  if (attributes.PrefixKind == URLPrefixKind::Principals || attributes.PrefixKind == URLPrefixKind::WebCal) return {};
  const std::string_view folder = TrimLeft(attributes.FolderPath, "/");
  if (IsCollectionFolder(attributes, folder)) return folder;
  // For methods other than GET, PUT and DELETE the path still ends in the item's name.
  if (attributes.ItemName.empty() && IsCollectionFolder(attributes, GetParentFromPath(folder))) {
    return GetParentFromPath(folder);
  }
  // A folder named below a home-set that is not there names nothing: none of its items is the default folder's.
  if (attributes.IsHomeSubPath && !attributes.IsInbox && !attributes.IsOutbox) {
    // With an item name split off, the path is the folder already; otherwise its last part may be
    // the item. If "Trips" does not exist, "Trips/a.ics" is returned as it stands, not "calendar".
    const std::string_view items_folder = attributes.ItemName.empty() ? GetParentFromPath(folder) : folder;
    if (!items_folder.empty() && !FolderIsThere(attributes, items_folder)) return folder;
  }
  if (attributes.PrefixKind == URLPrefixKind::AddressBook) return "contacts";
  return attributes.IsTask || ContainsNoCase(attributes.FolderPath, kTasksDirectory) ? "tasks" : "calendar";
}

TQ_RESOURCE FileAreaResource(const MESSAGECOMMANDPACK& command) {
  // The query is cut off before decoding, so that a "%3F" in a file name does not end the path.
  const std::string path = DecodeURLSegment(TerminateAtChar(command.RequestURI, '?'));
  return OwnResource(
      command, GetRelativeFolderPathFromClientPath(path, TrailingSlashes::Remove, command.Postoffice, command.Mailbox));
}

TQ_RESOURCE CalendarResource(const MESSAGECOMMANDPACK& command, const RequestAttributes& attributes) {
  // Only a URL without a full owner falls back on the caller's own folder.
  if (const auto named = CALDAV_GetResourceFromRequest(attributes)) return *named;
  const bool is_task = attributes.IsTask || ContainsNoCase(command.RequestURI, "/Tasks");
  return OwnResource(command, is_task ? "Tasks" : "Calendar");
}

// Another user's address book is theirs, to be reached through the rights that they have given; a caller's own is
// served at any URL that names nobody.
TQ_RESOURCE ContactsResource(const MESSAGECOMMANDPACK& command, const RequestAttributes& attributes) {
  TQ_RESOURCE resource = OwnResource(command, "Contacts");
  if (!CALDAV_URLContainsResource(command.RequestURI)) return resource;
  if (const auto named = CALDAV_GetResourceFromRequest(attributes)) {
    // Just the owner is taken from the URL; the folder stays "Contacts" whatever folder the URL
    // names.
    resource.ResourcePostoffice = named->ResourcePostoffice;
    resource.ResourceMailbox = named->ResourceMailbox;
  }
  return resource;
}

TQ_RESOURCE CollectionResource(const MESSAGECOMMANDPACK& command, const RequestAttributes& attributes) {
  if (attributes.IsInbox) return OwnResource(command, "Inbox$");
  if (attributes.IsOutbox) return OwnResource(command, "Outbox$");
  if (attributes.IsCalendarHome || attributes.IsAddressBookHome) return OwnResource(command);
  if (CALDAV_URLContainsResource(command.RequestURI)) {
    // A URL that contains a resource but gives no full owner yields an empty one, which
    // GetResourceFromRequest turns into no value.
    return WithText(CALDAV_GetResourceFromRequest(attributes).value_or(TQ_RESOURCE{}));
  }
  return WithText(OwnResource(command, attributes.IsContact ? "Contacts" : "Calendar"));
}

}  // namespace

std::optional<TQ_RESOURCE> CALDAV_GetResourceFromRequest(const RequestAttributes& attributes) {
  TQ_RESOURCE resource;
  resource.ResourcePostoffice = attributes.LoginDomain;
  resource.ResourceMailbox = attributes.LoginName;
  if (!HasOwner(resource)) return std::nullopt;
  resource.ResourceFolder = FolderNamedByURL(attributes);
  resource.ResourceKind = attributes.PrefixKind;
  return WithText(resource);
}

std::optional<TQ_RESOURCE> GetResourceFromRequest(const MESSAGECOMMANDPACK& command,
                                                  const RequestAttributes& attributes) {
  // The order counts where several attributes are set at once: the first rule that fits decides.
  if (attributes.IsMyFiles) return FileAreaResource(command);
  if (attributes.IsAuthorizedPrincipal || attributes.IsActiveSync || attributes.IsGroupDAV) return OwnResource(command);
  // The address list is the postoffice's, at whatever URL it is reached and whoever that URL names.
  if (attributes.IsGAL) return WithText(OwnResource(command, kSharedContactsFolderName));
  if (attributes.IsTask || attributes.IsCalendar || attributes.IsCalendarRoot || attributes.IsCalendarPath) {
    return WithText(CalendarResource(command, attributes));
  }
  if (attributes.IsContactsPath) return WithText(ContactsResource(command, attributes));

  const bool needs_resource = attributes.IsWebCal || attributes.IsCollection || attributes.IsFullyQualifiedRoot ||
                              attributes.IsGAL || attributes.IsCalendarHome || attributes.IsAddressBookHome;
  // An empty resource says that the request needs none; no value, below, says that it needs one
  // whose owner is unknown.
  if (!needs_resource) return TQ_RESOURCE{};
  TQ_RESOURCE resource = CollectionResource(command, attributes);
  if (!HasOwner(resource)) return std::nullopt;
  return resource;
}

bool IsPostofficeResource(const TQ_RESOURCE& resource) {
  return EqualsNoCase(resource.ResourceFolder, kSharedContactsFolderName);
}

std::optional<std::string> CALDAV_HasAccess(std::string_view postoffice, std::string_view user,
                                            const TQ_RESOURCE& resource) {
  // The shared address list has rights of its own, looked up by postoffice; ResourceText plays no
  // part.
  if (IsPostofficeResource(resource)) return GetPostofficeFolderAccess(StoreArea::SharedContacts, postoffice, user);
  const auto rights_on = [&](std::string_view key) { return GetAccess(key, user, postoffice).value_or(""); };
  if (std::string rights = rights_on(resource.ResourceText); !rights.empty()) return rights;
  // An empty folder stands for the owner's account as a whole. Any right on the calendar opens it,
  // but for reading alone: full access to the calendar still gives "R" here.
  if (resource.ResourceFolder.empty() && !rights_on(ResourceKey(resource, "calendar")).empty()) return "R";
  return std::nullopt;
}

}  // namespace ombrelin
