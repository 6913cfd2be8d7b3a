// The small HTML pages that a browser gets when it opens the root of a service.
#pragma once

#include <string>

#include "http/handler.h"

namespace ombrelin {

/// Answers a GET of a service root with its page, and a HEAD with its headers; any other request is not handled.
HandlerReply ProcessServiceMessage(const MESSAGECOMMANDPACK& command);

/// The page that lists every service.
std::string GetServicesUsagePage();

// The page of one service each.
std::string GetASUsagePage();
std::string GetCalDAVUsagePage();
std::string GetCardDAVUsagePage();
std::string GetWebDAVUsagePage();
std::string GetICSUsagePage();
std::string GetHTTPMailUsagePage();
std::string GetSyncMLUsagePage();

}  // namespace ombrelin
