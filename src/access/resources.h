// Which resource of the store a request addresses, and what rights a user has on it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "http/request_attributes.h"
#include "http/request_record.h"

namespace ombrelin {

/// The resource that a URL with a user "@" postoffice segment names; nothing for any other URL. A folder that has a
/// container class is its own resource, and any other stands for the default collection of its part of the URL scheme.
std::optional<TQ_RESOURCE> CALDAV_GetResourceFromRequest(const RequestAttributes& attributes);

/// The resource of any request, without an access level. Its text is empty when the request works on the caller's own
/// mailbox as a whole, or on none. Nothing when it needs a resource and has no owner for it.
std::optional<TQ_RESOURCE> GetResourceFromRequest(const MESSAGECOMMANDPACK& command,
                                                  const RequestAttributes& attributes);

/// Whether a resource is the postoffice's rather than a mailbox's: the shared address list, "$VCFROOT". Its own
/// access list gives the rights on it, even to the user that its URL names.
bool IsPostofficeResource(const TQ_RESOURCE& resource);

/// The user's access level on the resource; nothing when they have none. A share of the owner's calendar lets them
/// read a resource that names no folder, such as the owner's principal.
std::optional<std::string> CALDAV_HasAccess(std::string_view postoffice, std::string_view user,
                                            const TQ_RESOURCE& resource);

}  // namespace ombrelin
