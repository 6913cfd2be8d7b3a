// The URLs of principals, the names that requests give to items, and the paths of absolute URLs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "http/request_attributes.h"

namespace ombrelin {

/// The principal of an access list's "postoffice/mailbox".
std::string GetUserPrincipalURLFromUserAccess(std::string_view user);

/// The item that a request names: the URI's last segment, decoded, or else the id in its "If-Match:" tag. Nothing when
/// there is none or it is too long for an id; a caller that stores an item then makes a new id.
std::optional<std::string> DAV_GetFileNameFromRequest(const MESSAGECOMMANDPACK& command);

/// The path of an absolute "http://" or "https://" URL, from the first "/" after its host, empty when it has none; any
/// other URL as it is. A "Destination:" header may be either.
std::string_view WithoutSchemeAndHost(std::string_view uri);

}  // namespace ombrelin
