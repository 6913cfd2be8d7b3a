// The URLs of principals, collections and items, and the names that requests give to items.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "http/request_attributes.h"

namespace ombrelin {

/// The user "@" postoffice segment of a principal's URL; empty when there is none.
std::string_view GetUserIDFromPrincipalURI(std::string_view uri);

/// The mailbox of such a segment.
std::string_view sGetMailboxFromUserID(std::string_view user_id);

/// The principal of an access list's "postoffice/mailbox".
std::string GetUserPrincipalURLFromUserAccess(std::string_view user);

/// The URL of a folder of the current resource's user. An empty prefix stands for the folder's short root.
std::string FullyQualifyURL(const MESSAGECOMMANDPACK& command, std::string_view prefix, std::string_view folder);

/// The default folder of the requested collection.
std::string_view GetRelativeFolderFromRequest(const RequestAttributes& attributes);

/// Where an item lies.
struct ItemAddress {
  std::string_view User;
  std::string_view Account;
  std::string_view Folder;
  std::string_view Item;
};

/// Whether a URL names the item's owner.
enum class URLForm { Unqualified, Qualified };

/// The URL of an appointment or task, not escaped. `service_url` is the URL that the client came by.
std::string CALDAV_GetItemURL(std::string_view service_url, const ItemAddress& location, URLForm form);

/// The URL of a contact, not escaped.
std::string CardDAV_GetItemURL(const ItemAddress& location, URLForm form);

/// The item that a request names: the URI's last segment, decoded, or else the id in its "If-Match:" tag. Nothing when
/// there is none or it is too long for an id; a caller that stores an item then makes a new id.
std::optional<std::string> DAV_GetFileNameFromRequest(const MESSAGECOMMANDPACK& command);

}  // namespace ombrelin
