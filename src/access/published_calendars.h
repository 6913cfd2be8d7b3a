// What anybody may do, without a share, with the calendars under "/calendars".
#pragma once

#include <string>

#include "http/request_record.h"

namespace ombrelin {

/// The values of "Publish Access Mode".
enum class PublishMode { Unset = 0, Read = 1, Full = 2, None = 3 };

/// The mode for the request's resource: the server's or, where that is unset, the mailbox's. With neither set, a file
/// that was published under a name can be read and nothing else can, least of all the owner's whole calendar.
PublishMode WEBCAL_GetAuthenticationMode(const MESSAGECOMMANDPACK& command);

/// The access level that the mode gives; empty for none, and for a request that is not WebCal.
std::string WEBCAL_GetAnonyousAuthMask(const MESSAGECOMMANDPACK& command);

}  // namespace ombrelin
