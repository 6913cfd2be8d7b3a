// The URLs of principals, and the names that requests give to items.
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

}  // namespace ombrelin
