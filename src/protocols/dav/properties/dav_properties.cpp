#include "protocols/dav/properties/dav_properties.h"

#include "foundation/dates.h"
#include "foundation/encoded_words.h"
#include "foundation/strings.h"
#include "http/configuration.h"
#include "http/url_scheme.h"
#include "protocols/dav/carddav/contact_vcard.h"
#include "protocols/dav/framework/query_filter.h"
#include "protocols/dav/properties/dav_namespaces.h"
#include "protocols/dav/properties/item_media_types.h"
#include "protocols/dav/properties/property_values.h"
#include "providers/address_map.h"
#include "store/folders/folder_options.h"
#include "store/items/item_values.h"
#include "store/items/mailbox_time_zone.h"

namespace ombrelin {
namespace {

using Writer = bool (*)(const PropertyRequest& request, XmlWriter& xml);

struct DavProperty {
  std::string_view Namespace;
  std::string_view Name;
  bool InAllprop;
  Writer Write;
  /// Its value depends on nothing of the entry or the request.
  bool IsFixed = false;
};

constexpr std::string_view kDefaultCalendarColor = "#711A76FF";

bool IsLoggedIn(const PropertyRequest& request) { return !request.Command.Mailbox.empty(); }

bool IsStoreItemEntry(const PropertyRequest& request) {
  return IsStoreItem(request.Entry.Class) && request.Entry.Item != nullptr;
}

bool IsRootOrFileArea(const PropertyRequest& request) {
  return request.Attributes.IsDAVRoot || request.Attributes.IsMyFiles;
}

/// The href of a decoded path, escaped as the entries of a listing are, so that clients can compare the two.
XmlWriter& Href(XmlWriter& xml, std::string_view path) { return xml.Element("D:href", HrefOf(path)); }

/// The conditions of the calendar properties that describe the user's calendars.
bool IsCalendarUserContext(const PropertyRequest& request) { return IsCalendarContext(request) && IsLoggedIn(request); }

bool WantsCalendarHomeSet(const PropertyRequest& request) {
  const RequestAttributes& attributes = request.Attributes;
  return IsCalendarContext(request) &&
         (attributes.IsPrincipal || attributes.IsAuthorizedPrincipal || attributes.IsDAVPath ||
          attributes.IsCalendarPath || IsQualifiedCalendarHref(request));
}

bool WantsComponentSet(const PropertyRequest& request) {
  const RequestAttributes& attributes = request.Attributes;
  return IsCalendarUserContext(request) &&
         (IsCalendarEntry(request) || attributes.IsDAVCalendarsRoot || attributes.IsTask ||
          request.Entry.Class == ObjectClass::ScheduleInbox || attributes.IsCalendarPath ||
          StartsWithNoCase(attributes.FolderPath, "/calendar/") || IsQualifiedCalendarHref(request));
}

bool ScheduleHref(const PropertyRequest& request, XmlWriter& xml, std::string_view name, std::string_view below) {
  if (!SchedulingStatus()) return false;
  const auto scope = xml.Nest(name);
  Href(xml, CalDAV_GetCalendarHomeSet(request.Command) + std::string(below));
  return true;
}

bool WriteFileTimeProperty(const PropertyRequest& request, XmlWriter& xml, std::string_view property,
                           std::string_view label) {
  if (!IsStoreItemEntry(request)) return false;
  const auto time = StoreItem_GetTime(*request.Entry.Item, property);
  if (!time) return false;
  std::string text = FileTimeToISOTime(*time);
  if (text.empty()) return false;
  xml.Open(Concat("D:", label))
      .Attribute("xmlns:dt", "urn:uuid:c2f41010-65b3-11d1-a29f-00aa00c14882")
      .Attribute("dt:dt", "dateTime.tz")
      .Text(text + "Z")
      .Close();
  return true;
}

// The properties in the order in which allprop writes them.
const DavProperty kProperties[] = {
    {kCardDAVNamespace, "addressbook-description", true,
     [](const PropertyRequest& request, XmlWriter& xml) {
       if (!IsContactsContext(request)) return false;
       xml.Element("V:addressbook-description", ResourceUserName(request.Command));
       return true;
     }},
    {kCardDAVNamespace, "supported-address-data", true,
     [](const PropertyRequest& request, XmlWriter& xml) {
       if (!IsContactsContext(request)) return false;
       const auto scope = xml.Nest("V:supported-address-data");
       xml.Open("V:address-data")
           .Attribute("content-type", "text/vcard")
           .Attribute("version", ServedVCardVersion())
           .CloseShort();
       return true;
     }},
    {kCardDAVNamespace, "address-data", true,
     [](const PropertyRequest& request, XmlWriter& xml) {
       if (!IsContactsContext(request)) return false;
       const auto card = EntryAddressData(request);
       if (!card) return false;
       xml.CDataElement("V:address-data", *card);
       return true;
     }},
    {kCardDAVNamespace, "max-resource-size", true,
     [](const PropertyRequest& request, XmlWriter& xml) {
       if (!IsContactsContext(request)) return false;
       xml.Element("V:max-resource-size", GetMaxResourceSize());
       return true;
     }},
    {kCardDAVNamespace, "supported-collation-set", true,
     [](const PropertyRequest& request, XmlWriter& xml) {
       if (!IsContactsContext(request)) return false;
       const auto scope = xml.Nest("V:supported-collation-set");
       for (const auto& [name, collation] : kCollations) xml.Element("V:supported-collation", name);
       return true;
     }},
    {kGroupDAVNamespace, "component-set", false,
     [](const PropertyRequest& request, XmlWriter& xml) {
       if (IsContactsContext(request)) {
         xml.Element("G:component-set", "VCARD");
       } else if (IsCalendarUserContext(request)) {
         xml.Element("G:component-set", IsTaskEntry(request) ? "VTODO" : "VEVENT");
       } else {
         return false;
       }
       return true;
     }},
    {kDavNamespace, "supported-report-set", true,
     [](const PropertyRequest& request, XmlWriter& xml) {
       if (request.Entry.Class == ObjectClass::File) return false;
       WriteSupportedReports(request, xml);
       return true;
     }},
    {kDavNamespace, "quota-available-bytes", false,
     [](const PropertyRequest& request, XmlWriter& xml) {
       if (!IsRootOrFileArea(request)) return false;
       xml.Element("D:quota-available-bytes", GetMailboxQuotaKB(request.Command) * 1024);
       return true;
     }},
    {kDavNamespace, "quota-used-bytes", false,
     [](const PropertyRequest& request, XmlWriter& xml) {
       if (!IsRootOrFileArea(request)) return false;
       xml.Element("D:quota-used-bytes", GetTotalMailboxUsageKB(request.Command) * 1024);
       return true;
     }},
    {kCalDAVNamespace, "schedule-outbox-URL", false,
     [](const PropertyRequest& request, XmlWriter& xml) {
       return ScheduleHref(request, xml, "C:schedule-outbox-URL", "Outbox$/");
     }},
    {kCalDAVNamespace, "schedule-inbox-URL", false,
     [](const PropertyRequest& request, XmlWriter& xml) {
       return ScheduleHref(request, xml, "C:schedule-inbox-URL", "Inbox$/");
     }},
    {kCalDAVNamespace, "schedule-default-calendar-URL", false,
     [](const PropertyRequest& request, XmlWriter& xml) {
       return ScheduleHref(request, xml, "C:schedule-default-calendar-URL", "Calendar/");
     }},
    {kCalDAVNamespace, "schedule-default-tasks-URL", false,
     [](const PropertyRequest& request, XmlWriter& xml) {
       return ScheduleHref(request, xml, "C:schedule-default-tasks-URL", "Tasks/");
     }},
    {kCalDAVNamespace, "calendar-free-busy-set", false,
     [](const PropertyRequest& request, XmlWriter& xml) {
       return ScheduleHref(request, xml, "C:calendar-free-busy-set", "Calendar/");
     }},
    {kCalDAVNamespace, "calendar-home-set", false,
     [](const PropertyRequest& request, XmlWriter& xml) {
       if (!WantsCalendarHomeSet(request)) return false;
       const auto scope = xml.Nest("C:calendar-home-set");
       Href(xml, CalDAV_GetCalendarHomeSet(request.Command));
       return true;
     }},
    {kCalDAVNamespace, "supported-calendar-component-set", false,
     [](const PropertyRequest& request, XmlWriter& xml) {
       if (!WantsComponentSet(request)) return false;
       WriteCalendarComponents(request, xml);
       return true;
     }},
    {kICalNamespace, "calendar-color", false,
     [](const PropertyRequest& request, XmlWriter& xml) {
       if (!IsCalendarUserContext(request)) return false;
       const MESSAGECOMMANDPACK& command = request.Command;
       const std::string color =
           GetFolderOption(command.Postoffice, command.Mailbox, "\\Calendar", "calendar-color").value_or("");
       xml.Element("IC:calendar-color", color.empty() ? kDefaultCalendarColor : color);
       return true;
     }},
    {kCalDAVNamespace, "calendar-description", false,
     [](const PropertyRequest& request, XmlWriter& xml) {
       if (!IsCalendarUserContext(request)) return false;
       const bool is_apple = request.Command.ClientKind == ClientFamily::Apple;
       xml.Element("C:calendar-description", is_apple ? "" : ResourceUserName(request.Command));
       return true;
     }},
    {kCalDAVNamespace, "supported-calendar-data", true,
     [](const PropertyRequest& request, XmlWriter& xml) {
       if (!IsCalendarUserContext(request)) return false;
       const auto scope = xml.Nest("C:supported-calendar-data");
       xml.Open("C:calendar-data").Attribute("content-type", "text/calendar").Attribute("version", "2.0").CloseShort();
       return true;
     }},
    {kCalDAVNamespace, "email-address-set", false,
     [](const PropertyRequest& request, XmlWriter&) { return IsCalendarUserContext(request); }},
    {kCalDAVNamespace, "calendar-user-address-set", false,
     [](const PropertyRequest& request, XmlWriter& xml) {
       if (!IsCalendarUserContext(request)) return false;
       const MESSAGECOMMANDPACK& command = request.Command;
       const std::string address =
           MailBoxSetting_GetDefaultAddress(ResourcePostoffice(command), ResourceUserName(command));
       const auto scope = xml.Nest("C:calendar-user-address-set");
       if (address.empty()) {
         Href(xml, FormatUserPrincipalURL(command, ResourceUserName(command)));
       } else {
         xml.Element("D:href", "mailto:" + address);
       }
       return true;
     }},
    {kCalDAVNamespace, "calendar-user-type", false,
     [](const PropertyRequest& request, XmlWriter& xml) {
       if (!IsCalendarUserContext(request)) return false;
       xml.Element("C:calendar-user-type", "INDIVIDUAL");
       return true;
     }},
    {kCardDAVNamespace, "addressbook-home-set", false,
     [](const PropertyRequest& request, XmlWriter& xml) {
       if (!IsLoggedIn(request)) return false;
       const auto scope = xml.Nest("V:addressbook-home-set");
       Href(xml, CardDAV_GetAddressBookHomeSet(request.Command));
       return true;
     }},
    {kDavNamespace, "group-membership", false,
     [](const PropertyRequest&, XmlWriter& xml) {
       xml.Empty("D:group-membership");
       return true;
     }},
    // Locking is off, so there is never a lock to discover.
    {kDavNamespace, "lockdiscovery", true, [](const PropertyRequest&, XmlWriter&) { return false; }},
    {kDavNamespace, "current-user-principal", true,
     [](const PropertyRequest& request, XmlWriter& xml) {
       if (request.Command.Postoffice.empty()) return false;
       const auto scope = xml.Nest("D:current-user-principal");
       Href(xml, FormatUserPrincipalURL(request.Command, request.Command.Mailbox));
       return true;
     }},
    {kDavNamespace, "owner", true,
     [](const PropertyRequest& request, XmlWriter& xml) {
       // Without an href element, which some clients expect.
       xml.Element("D:owner", HrefOf(FormatUserPrincipalURL(request.Command, ResourceUserName(request.Command))));
       return true;
     }},
    {kDavNamespace, "ishidden", true,
     [](const PropertyRequest& request, XmlWriter& xml) {
       const ObjectClass object_class = request.Entry.Class;
       const bool hidden = object_class == ObjectClass::ScheduleInbox || object_class == ObjectClass::ScheduleOutbox;
       xml.Element("D:ishidden", hidden ? "true" : "false");
       return true;
     }},
    {kDavNamespace, "displayname", true,
     [](const PropertyRequest& request, XmlWriter& xml) {
       xml.Element("D:displayname", GetObjectDisplayName(request));
       return true;
     }},
    {kDavNamespace, "getcontenttype", true,
     [](const PropertyRequest& request, XmlWriter& xml) {
       std::string_view type = "httpd/unix-directory";
       switch (request.Entry.Class) {
         case ObjectClass::ScheduleInbox:
           return false;
         case ObjectClass::Contact:
         case ObjectClass::ContactGroup:
           type = kCardMediaType;
           break;
         case ObjectClass::Appointment:
         case ObjectClass::Task:
           type = kCalendarItemMediaType;
           break;
         case ObjectClass::File:
           type = "application/binary";
           break;
         default:
           break;
       }
       xml.Element("D:getcontenttype", type);
       return true;
     }},
    {kCalDAVNamespace, "calendar-data", true,
     [](const PropertyRequest& request, XmlWriter& xml) {
       const ObjectClass object_class = request.Entry.Class;
       if (object_class == ObjectClass::File || object_class == ObjectClass::Collection) return false;
       const auto text = EntryCalendarData(request);
       if (!text) return false;
       xml.CDataElement("C:calendar-data", *text);
       return true;
     }},
    {kDavNamespace, "getetag", true,
     [](const PropertyRequest& request, XmlWriter& xml) {
       const std::string tag = EntryEntityTag(request);
       if (tag.empty()) return false;
       xml.Element("D:getetag", tag);
       return true;
     }},
    {kCardDAVNamespace, "directory-gateway", false,
     [](const PropertyRequest& request, XmlWriter& xml) {
       const MESSAGECOMMANDPACK& command = request.Command;
       const auto scope = xml.Nest("V:directory-gateway");
       Href(xml, Concat(kAddressBookHomeRoot, GetPrincipalUserName(command.Mailbox, command.Postoffice), "/$VCFROOT/"));
       return true;
     }},
    {kDavNamespace, "resourcetype", true,
     [](const PropertyRequest& request, XmlWriter& xml) {
       WriteResourceType(request, xml);
       return true;
     }},
    {kDavNamespace, "acl", false,
     [](const PropertyRequest& request, XmlWriter& xml) {
       WriteAcl(request, xml);
       return true;
     }},
    {kDavNamespace, "principal-search-property-set", true,
     [](const PropertyRequest&, XmlWriter& xml) {
       GetPropertySearchSetResponse(xml);
       return true;
     },
     true},
    {kDavNamespace, "acl-restrictions", true,
     [](const PropertyRequest&, XmlWriter& xml) {
       const auto scope = xml.Nest("D:acl-restrictions");
       xml.Empty("D:no-invert");
       return true;
     },
     true},
    {kDavNamespace, "supported-privilege-set", true,
     [](const PropertyRequest&, XmlWriter& xml) {
       WriteSupportedPrivilegeSet(xml);
       return true;
     },
     true},
    {kDavNamespace, "current-user-privilege-set", true,
     [](const PropertyRequest&, XmlWriter& xml) {
       WriteCurrentUserPrivilegeSet(xml);
       return true;
     },
     true},
    {kDavNamespace, "principal-collection-set", true,
     [](const PropertyRequest&, XmlWriter& xml) {
       const auto scope = xml.Nest("D:principal-collection-set");
       Href(xml, kPrincipalsRoot);
       return true;
     },
     true},
    {kDavNamespace, "principal-URL", true,
     [](const PropertyRequest& request, XmlWriter& xml) {
       const auto scope = xml.Nest("D:principal-URL");
       Href(xml, FormatUserPrincipalURL(request.Command, ResourceUserName(request.Command)));
       return true;
     }},
    {kCalendarServerNamespace, "getctag", true,
     [](const PropertyRequest& request, XmlWriter& xml) {
       const std::string tag = EntryCollectionTag(request);
       if (tag.empty()) return false;
       xml.Element("CS:getctag", tag);
       return true;
     }},
    {kDavNamespace, "getcontentlength", true,
     [](const PropertyRequest& request, XmlWriter& xml) {
       if (!IsStoreItemEntry(request)) return false;
       std::optional<int64_t> length;
       if (request.Entry.ContentLength) {
         length = request.Entry.ContentLength();
       } else if (const auto size = StoreItem_GetInteger(*request.Entry.Item, "PR_MESSAGE_SIZE")) {
         length = static_cast<uint32_t>(*size);
       }
       if (!length) return false;
       xml.Element("D:getcontentlength", *length);
       return true;
     }},
    {kDavNamespace, "creationdate", true,
     [](const PropertyRequest& request, XmlWriter& xml) {
       return WriteFileTimeProperty(request, xml, "PR_CREATED_DATE", "creationdate");
     }},
    {kDavNamespace, "getlastmodified", true,
     [](const PropertyRequest& request, XmlWriter& xml) {
       if (!IsStoreItemEntry(request)) return false;
       const auto time = StoreItem_GetModifiedTime(*request.Entry.Item);
       if (!time) return false;
       xml.Element("D:getlastmodified", HTTPDateText(*time).Text());
       return true;
     }},
    {kDavNamespace, "name", true,
     [](const PropertyRequest& request, XmlWriter& xml) {
       if (!IsStoreItemEntry(request)) return false;
       const std::string subject = StoreItem_GetText(*request.Entry.Item, "PR_SUBJECT").value_or("");
       xml.Element("D:name", request.Entry.Name.empty() ? DecodeEncodedWords(subject) : request.Entry.Name);
       return true;
     }},
};

static_assert(std::size(kProperties) <= UINT8_MAX, "a requested property keeps its candidates in bytes");

/// What a stranger may ask for, in the order in which it is matched.
enum StrangersProperty : uint8_t {
  kNotForStrangers,
  kStrangersPrincipal,
  kStrangersPrincipalUrl,
  kStrangersResourceType,
  kStrangersPrincipalCollection,
};

StrangersProperty FindStrangersProperty(XmlNode node) {
  if (PropNameMatches(node, kDavNamespace, "current-user-principal") ||
      PropNameMatches(node, kCalDAVNamespace, "current-user-principal")) {
    return kStrangersPrincipal;
  }
  if (PropNameMatches(node, kDavNamespace, "principal-URL")) return kStrangersPrincipalUrl;
  if (PropNameMatches(node, kDavNamespace, "resourcetype")) return kStrangersResourceType;
  if (PropNameMatches(node, kDavNamespace, "principal-collection-set")) return kStrangersPrincipalCollection;
  return kNotForStrangers;
}

/// The name of the element that a property's writer wrote: each writes one.
std::string_view WrittenElementName(std::string_view xml) {
  if (!xml.starts_with('<')) return {};
  xml.remove_prefix(1);
  return xml.substr(0, xml.find_first_of(" />"));
}

RequestedProperty ResolveRequestedProperty(XmlNode node, const TQ_RESOURCE& resource) {
  RequestedProperty requested;
  requested.Node = node;
  if (PropNameMatches(node, kCalDAVNamespace, "calendar-data")) {
    requested.Selection = ReadCalendarDataSelection(node);
    if (requested.Selection && (requested.Selection->Expand || requested.Selection->LimitRecurrenceSet)) {
      requested.OwnerZone =
          VCAL_GetMailboxTimeZone(resource.ResourcePostoffice, resource.ResourceMailbox).value_or(TQ_VCAL_TZ{});
    }
  } else if (PropNameMatches(node, kCardDAVNamespace, "address-data")) {
    requested.Selection = ReadAddressDataSelection(node);
  }
  requested.StrangersProperty = FindStrangersProperty(node);
  for (size_t at = 0; at < std::size(kProperties); ++at) {
    if (PropNameMatches(node, kProperties[at].Namespace, kProperties[at].Name)) {
      requested.Candidates.push_back(static_cast<uint8_t>(at));
    }
  }
  const std::string_view namespace_uri = ResolvePrefixToNamespace(node);
  requested.Missing.Open(node.LocalName());
  if (!namespace_uri.empty()) requested.Missing.Attribute("xmlns", namespace_uri);
  requested.Missing.CloseShort();
  return requested;
}

}  // namespace

bool IsContactsContext(const PropertyRequest& request) {
  switch (request.Entry.Class) {
    case ObjectClass::Contact:
    case ObjectClass::ContactGroup:
    case ObjectClass::ContactOrGroup:
    case ObjectClass::DirectoryEntry:
      return true;
    default:
      break;
  }
  const CollectionRole role = request.Entry.Role;
  if (role == CollectionRole::AddressBook || role == CollectionRole::AddressBookHome) return true;
  if (role != CollectionRole::Plain) return false;
  const RequestAttributes& attributes = request.Attributes;
  return attributes.IsContact || attributes.IsContactsPath || attributes.IsContactCollection() || attributes.IsGAL;
}

bool IsCalendarContext(const PropertyRequest& request) {
  if (IsContactsContext(request)) return false;
  const CollectionRole role = request.Entry.Role;
  if (role == CollectionRole::Calendar || role == CollectionRole::Tasks || role == CollectionRole::CalendarHome) {
    return true;
  }
  const ObjectClass object_class = request.Entry.Class;
  if (object_class == ObjectClass::ScheduleInbox || object_class == ObjectClass::Appointment ||
      object_class == ObjectClass::Task) {
    return true;
  }
  const RequestAttributes& attributes = request.Attributes;
  return attributes.IsCalendarPath || IsQualifiedCalendarHref(request) || attributes.IsDAVPath ||
         attributes.IsPrincipal || attributes.IsAuthorizedPrincipal || attributes.IsPrincipalCollection ||
         attributes.IsCalendarCollection() || attributes.IsTaskCollection() || attributes.IsDAVCalendarsRoot ||
         attributes.IsTask || attributes.IsGroupDAV;
}

std::vector<RequestedProperty> ResolveRequestedProperties(XmlNode prop, const TQ_RESOURCE& resource) {
  std::vector<RequestedProperty> requested;
  for (XmlNode node = prop.FirstChild(); node; node = node.NextSibling()) {
    requested.push_back(ResolveRequestedProperty(node, resource));
  }
  return requested;
}

bool Generic_FetchProp(const PropertyRequest& request, const RequestedProperty& property, XmlWriter& xml) {
  const PropertyRequest asked{request.Attributes, request.Command, request.Entry, &property};
  for (const uint8_t candidate : property.Candidates) {
    if (kProperties[candidate].Write(asked, xml)) return true;
  }
  return false;
}

void Generic_FetchAllProps(const PropertyRequest& request, XmlWriter& xml, FixedPropertyValues* fixed) {
  for (size_t at = 0; at < std::size(kProperties); ++at) {
    const DavProperty& property = kProperties[at];
    if (!property.InAllprop) continue;
    if (!property.IsFixed || !fixed) {
      property.Write(request, xml);
      continue;
    }
    if (fixed->Written.empty()) fixed->Written.resize(std::size(kProperties));
    std::optional<XmlWriter>& written = fixed->Written[at];
    if (!written) property.Write(request, written.emplace());
    xml.Append(*written);
  }
}

void Generic_FetchAllPropNames(const PropertyRequest& request, XmlWriter& xml) {
  for (const DavProperty& property : kProperties) {
    if (!property.InAllprop) continue;
    XmlWriter value;
    property.Write(request, value);
    if (const std::string_view name = WrittenElementName(value.Xml()); !name.empty()) xml.Empty(name);
  }
}

bool Generic_FetchProp_UnAuthenticated(const PropertyRequest& request, const RequestedProperty& property,
                                       XmlWriter& xml) {
  switch (property.StrangersProperty) {
    case kStrangersPrincipal: {
      const auto scope = xml.Nest("D:current-user-principal");
      Href(xml, kStrangerPrincipal);
      return true;
    }
    case kStrangersPrincipalUrl:
      return true;
    case kStrangersResourceType: {
      const auto scope = xml.Nest("D:resourcetype");
      xml.Empty("D:collection");
      return true;
    }
    case kStrangersPrincipalCollection:
      return Generic_FetchProp(request, property, xml);
    default:
      return false;
  }
}

}  // namespace ombrelin
