#include "protocols/dav/properties/property_values.h"

#include "foundation/dates.h"
#include "foundation/folder_name_coding.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "http/url_scheme.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "protocols/dav/caldav/caldav_methods.h"
#include "protocols/dav/caldav/calendar_text.h"
#include "protocols/dav/properties/entity_tags.h"
#include "providers/directory.h"
#include "providers/postoffices.h"
#include "store/folders/folder_paths.h"
#include "store/folders/folder_size.h"
#include "store/index/index_item.h"

namespace ombrelin {
namespace {

constexpr uint32_t kNoQuota = 0xFFFFFFFF;
constexpr std::string_view kMissingFolderTag = "\"11111111\"";

bool IsFileArea(const PropertyRequest& request) {
  return request.Attributes.IsMyFiles || request.Entry.Role == CollectionRole::Files;
}

/// An item of the store, a group too, whose row gives its tags: the ones that GET gives it.
bool HasItemRow(const DavEntry& entry) {
  return (IsStoreItem(entry.Class) || entry.Class == ObjectClass::ContactGroup) && entry.Item;
}

std::string SpecialTag(ObjectClass object_class) {
  return Concat("SPECIAL-", std::to_string(static_cast<int>(object_class)));
}

/// The published calendar file of the entry.
std::optional<std::string> PublishedFilePath(const PropertyRequest& request) {
  const MESSAGECOMMANDPACK& command = request.Command;
  const std::string_view folder =
      command.Resource.ResourceFolder.empty() ? std::string_view("Calendar") : command.Resource.ResourceFolder;
  const auto directory = GetPhysicalStorePath(ResourcePostoffice(command), ResourceUserName(command), folder);
  if (!directory || request.Entry.Name.empty()) return std::nullopt;
  return JoinPath(*directory, "_" + request.Entry.Name);
}

std::optional<FileTime> ModifiedTime(std::string_view path) {
  const auto info = GetFileInfo(path);
  if (!info) return std::nullopt;
  return info->Modified;
}

uint32_t getFileRootDefaultQuotaAvailable() {
  static KeptSetting<uint32_t> quota(
      [] { return GetRegistryWord(kHttpServiceKey, "WebDAV Default Quota").value_or(1000000); });
  return quota();
}

void Component(XmlWriter& xml, std::string_view name) { xml.Open("C:comp").Attribute("name", name).CloseShort(); }

void Report(XmlWriter& xml, std::string_view name) {
  const auto supported = xml.Nest("D:supported-report");
  const auto report = xml.Nest("D:report");
  xml.Empty(name);
}

}  // namespace

std::string_view EntryItemId(const DavEntry& entry) {
  if (entry.Item) return entry.Item->PropertyText("ID");
  if (entry.Class == ObjectClass::PublishedCalendar) return entry.Name;
  return {};
}

std::string_view ResourcePostoffice(const MESSAGECOMMANDPACK& command) {
  return command.Resource.ResourcePostoffice.empty() ? command.Postoffice : command.Resource.ResourcePostoffice;
}

std::string ResourceUserName(const MESSAGECOMMANDPACK& command) { return GetCurrentResourceUserId(command); }

std::string FormatUserPrincipalURL(const MESSAGECOMMANDPACK& command, std::string_view mailbox) {
  const std::string_view postoffice = command.Postoffice.empty() ? ResourcePostoffice(command) : command.Postoffice;
  return Concat(kPrincipalsRoot, GetPrincipalUserName(mailbox, postoffice), "/");
}

bool IsCalendarEntry(const PropertyRequest& request) {
  const CollectionRole role = request.Entry.Role;
  if (role == CollectionRole::Calendar || role == CollectionRole::Tasks) return true;
  return role == CollectionRole::Plain && request.Entry.Class == ObjectClass::Collection &&
         (request.Attributes.IsCalendarCollection() || request.Attributes.IsTaskCollection());
}

bool IsTaskEntry(const PropertyRequest& request) {
  const CollectionRole role = request.Entry.Role;
  return role == CollectionRole::Tasks || request.Entry.Class == ObjectClass::Task ||
         (role == CollectionRole::Plain && request.Attributes.IsTaskCollection());
}

bool IsAddressBookEntry(const PropertyRequest& request) {
  const CollectionRole role = request.Entry.Role;
  if (role == CollectionRole::AddressBook) return true;
  return role == CollectionRole::Plain && IsContactsContext(request);
}

bool IsQualifiedCalendarHref(const PropertyRequest& request) {
  return !request.Entry.Href.empty() &&
         QualifiedURLMatches(request.Command, request.Entry.Href, "/calendar/", "/calendar");
}

std::string GetFolderDisplayName(const PropertyRequest& request) {
  const DavEntry& entry = request.Entry;
  const std::string folder(Trim(entry.Folder, kPathSeparators));
  std::string name;
  if (IsFileArea(request)) {
    name = Encode7BitToBitToUTF8(GetFileNameFromPath(folder));
  } else if (entry.Class == ObjectClass::ScheduleInbox) {
    name = "Inbox";
  } else if (entry.Class == ObjectClass::ScheduleOutbox) {
    name = "Outbox";
  } else if (entry.Role == CollectionRole::AddressBook) {
    name = EqualsNoCase(folder, "contacts") ? "Contacts" : Encode7BitToBitToUTF8(folder);
  } else if (entry.Role == CollectionRole::Calendar) {
    name = EqualsNoCase(folder, "calendar") ? "Calendar" : Encode7BitToBitToUTF8(folder);
  } else if (entry.Role == CollectionRole::Tasks || request.Attributes.IsTask) {
    name = "Tasks";
  } else if (entry.Role == CollectionRole::CalendarHome) {
    name = "Calendar Home";
  }
  const MESSAGECOMMANDPACK& command = request.Command;
  const std::string user = ResourceUserName(command);
  if (!name.empty()) return Concat(name, " [", user, "]");
  const std::string qualified = GetPrincipalUserName(user, command.Postoffice);
  if (entry.Role == CollectionRole::AddressBookHome) return Concat("AddressBooks [", qualified, "]");
  return qualified;
}

std::string GetObjectDisplayName(const PropertyRequest& request) {
  const DavEntry& entry = request.Entry;
  if (IsStoreItem(entry.Class)) {
    if (!entry.Name.empty()) return entry.Name;
    return std::string(EntryItemId(entry));
  }
  if (!entry.Name.empty()) return entry.Name;
  return GetFolderDisplayName(request);
}

std::string EntryEntityTag(const PropertyRequest& request) {
  const DavEntry& entry = request.Entry;
  const MESSAGECOMMANDPACK& command = request.Command;
  if (entry.EntityTag) return entry.EntityTag();
  switch (entry.Class) {
    case ObjectClass::Collection:
      return GetFolderETag(ResourcePostoffice(command), ResourceUserName(command), entry.Folder);
    case ObjectClass::PublishedCalendar: {
      const auto path = PublishedFilePath(request);
      return path ? FileTimeTag(*path) : std::string();
    }
    case ObjectClass::DirectoryEntry:
      if (!entry.Address) return {};
      return Concat("\"", GetDirectoryPropertyAsString(*entry.Address, "TQ_MODIFIED_DATE").value_or(""), "\"");
    default:
      if (HasItemRow(entry)) return StoreItemEntityTag(*entry.Item);
      return Concat("\"", SpecialTag(entry.Class), "\"");
  }
}

std::string EntryCollectionTag(const PropertyRequest& request) {
  const DavEntry& entry = request.Entry;
  const MESSAGECOMMANDPACK& command = request.Command;
  switch (entry.Class) {
    case ObjectClass::Collection: {
      const auto directory = GetPhysicalStorePath(ResourcePostoffice(command), ResourceUserName(command), entry.Folder);
      const auto time = directory ? ModifiedTime(JoinPath(*directory, "_index.xml")) : std::nullopt;
      if (!time) return std::string(kMissingFolderTag);
      const bool is_root = entry.Folder.empty() && request.Attributes.IsDAVRoot;
      return Concat(is_root ? "ROOT-" : "", std::to_string(ConvertToFileTime64(*time)));
    }
    case ObjectClass::PublishedCalendar: {
      const auto path = PublishedFilePath(request);
      const auto time = path ? ModifiedTime(*path) : std::nullopt;
      return time ? std::to_string(ConvertToFileTime64(*time)) : std::string();
    }
    default:
      if (HasItemRow(entry)) {
        const uint32_t stamp = static_cast<uint32_t>(entry.Item->GetPropertyAsInteger("MODIFIEDDATE"));
        return Concat(entry.Item->Id(), "-", stamp ? std::to_string(stamp) : "");
      }
      return SpecialTag(entry.Class);
  }
}

uint64_t GetMailboxQuotaKB(const MESSAGECOMMANDPACK& command) {
  const auto mailbox = MailboxGet(ResourcePostoffice(command), ResourceUserName(command));
  const uint64_t kilobytes = mailbox && mailbox->Quota && *mailbox->Quota != kNoQuota ? *mailbox->Quota : 0;
  return kilobytes == 0 ? getFileRootDefaultQuotaAvailable() : kilobytes;
}

uint64_t GetTotalMailboxUsageKB(const MESSAGECOMMANDPACK& command) {
  const int64_t kilobytes = GetMailboxUsage(ResourcePostoffice(command), ResourceUserName(command));
  return kilobytes > 0 ? static_cast<uint64_t>(kilobytes) : 0;
}

void WriteResourceType(const PropertyRequest& request, XmlWriter& xml) {
  const auto scope = xml.Nest("D:resourcetype");
  const DavEntry& entry = request.Entry;
  switch (entry.Class) {
    case ObjectClass::Principal:
      xml.Empty("D:principal");
      return;
    case ObjectClass::ScheduleOutbox:
      xml.Empty("D:collection").Empty("C:schedule-outbox");
      return;
    case ObjectClass::ScheduleInbox:
      xml.Empty("D:collection").Empty("C:schedule-inbox");
      return;
    case ObjectClass::Collection:
      break;
    default:
      return;
  }
  if (IsContactsContext(request)) {
    if (entry.Role != CollectionRole::AddressBookHome && IsAddressBookEntry(request)) xml.Empty("CARDDAV:addressbook");
  } else if (IsFullyQualifiedRootRequest(entry.Href)) {
    if (request.Attributes.IsPrincipal) xml.Empty("C:calendar");
  } else if (IsCalendarEntry(request) || ContainsNoCase(entry.Href, "/tasks/") ||
             EqualsNoCase(entry.Href, "/calendar/") ||
             (IsQualifiedCalendarHref(request) && entry.Href.ends_with('/'))) {
    xml.Empty("C:calendar");
  }
  xml.Empty("D:collection");
}

void WriteSupportedReports(const PropertyRequest& request, XmlWriter& xml) {
  const auto scope = xml.Nest("D:supported-report-set");
  const RequestAttributes& attributes = request.Attributes;
  if (IsContactsContext(request)) {
    Report(xml, "V:addressbook-query");
    Report(xml, "V:addressbook-multiget");
  } else if (IsCalendarEntry(request) || attributes.IsDAVCalendarsRoot || attributes.IsTask ||
             request.Entry.Class == ObjectClass::ScheduleInbox) {
    Report(xml, "C:calendar-query");
    Report(xml, "C:calendar-multiget");
  }
  Report(xml, "D:principal-property-search");
  Report(xml, "D:principal-search-property-set");
  Report(xml, "D:expand-property");
}

void WriteCalendarComponents(const PropertyRequest& request, XmlWriter& xml) {
  const auto scope = xml.Nest("C:supported-calendar-component-set");
  const ObjectClass object_class = request.Entry.Class;
  const bool is_inbox = object_class == ObjectClass::ScheduleInbox;
  if (IsTaskEntry(request) && !is_inbox) {
    Component(xml, "VTODO");
  } else {
    if (request.Attributes.IsTask || is_inbox) Component(xml, "VTODO");
    Component(xml, "VEVENT");
  }
  if (is_inbox || object_class == ObjectClass::ScheduleOutbox) Component(xml, "VFREEBUSY");
}

std::optional<std::string> EntryCalendarData(const PropertyRequest& request) {
  if (!request.Entry.Item) return std::nullopt;
  std::optional<std::string> text;
  if (request.Entry.Text) {
    text = *request.Entry.Text;
  } else {
    for (const ItemDataSource& source : CalendarDataSources()) {
      if (source.Class == request.Entry.Class) text = source.Write(request.Entry, request.Command);
    }
  }
  if (!text || !request.Asked || !request.Asked->Selection) return text;
  return SelectCalendarData(*std::move(text), *request.Asked->Selection, request.Entry.Class, request.Asked->OwnerZone);
}

}  // namespace ombrelin
