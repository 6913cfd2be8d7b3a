// The values that the property engine works out: names, tags, quotas, and the sets of reports and privileges.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/xml_writer.h"
#include "protocols/dav/properties/dav_properties.h"

namespace ombrelin {

/// The entry's item id: the row's, or the name of a published calendar, borrowed from the entry. Empty for a
/// collection.
std::string_view EntryItemId(const DavEntry& entry);

/// The postoffice that the resource lies in, else the caller's.
std::string_view ResourcePostoffice(const MESSAGECOMMANDPACK& command);

/// The user whose principal and home-sets the entry belongs to: the resource's owner, else the caller.
std::string ResourceUserName(const MESSAGECOMMANDPACK& command);

/// The principal URL of a user of the caller's postoffice.
std::string FormatUserPrincipalURL(const MESSAGECOMMANDPACK& command, std::string_view mailbox);

std::string GetObjectDisplayName(const PropertyRequest& request);
std::string GetFolderDisplayName(const PropertyRequest& request);

/// getetag and getctag, without escaping. Empty for a published calendar whose file is gone.
std::string EntryEntityTag(const PropertyRequest& request);
std::string EntryCollectionTag(const PropertyRequest& request);

/// The resource mailbox's quota, or the default one where it has none, and what it uses. 64 bits wide, so that the
/// bytes that clients are told do not wrap at 4 GiB.
uint64_t GetMailboxQuotaKB(const MESSAGECOMMANDPACK& command);
uint64_t GetTotalMailboxUsageKB(const MESSAGECOMMANDPACK& command);

/// The contents of resourcetype, supported-report-set, supported-calendar-component-set.
void WriteResourceType(const PropertyRequest& request, XmlWriter& xml);
void WriteSupportedReports(const PropertyRequest& request, XmlWriter& xml);
void WriteCalendarComponents(const PropertyRequest& request, XmlWriter& xml);

/// The access properties.
void WriteAcl(const PropertyRequest& request, XmlWriter& xml);
void WriteSupportedPrivilegeSet(XmlWriter& xml);
void WriteCurrentUserPrivilegeSet(XmlWriter& xml);
void GetPropertySearchSetResponse(XmlWriter& xml);

/// What that set holds, for a document of its own.
void WritePrincipalSearchProperties(XmlWriter& xml);

/// The card of an entry of the address list: its own, else one made from its name and address.
std::string DirectoryEntryCard(const DirectoryEntry& entry);

/// The vCard of a contact, a group or an entry of the address list, cut to the properties that the request's
/// address-data element asks for; nothing when there is none.
std::optional<std::string> EntryAddressData(const PropertyRequest& request);

/// The iCalendar text of an appointment or task, as the request's calendar-data element asks for it; nothing when
/// there is none.
std::optional<std::string> EntryCalendarData(const PropertyRequest& request);

/// Whether the entry is a calendar or task list, a task list, or an address book.
bool IsCalendarEntry(const PropertyRequest& request);
bool IsTaskEntry(const PropertyRequest& request);
bool IsAddressBookEntry(const PropertyRequest& request);

/// Whether the entry's href is "/calendar/" user "@" postoffice "/calendar", with or without its final slash.
bool IsQualifiedCalendarHref(const PropertyRequest& request);

}  // namespace ombrelin
