// Which answer an Autodiscover request asks for. Whether it needs a login depends on that.
#pragma once

#include <string_view>

namespace ombrelin {

inline constexpr std::string_view kOutlookResponseSchema =
    "http://schemas.microsoft.com/exchange/autodiscover/outlook/responseschema/2006a";
inline constexpr std::string_view kMobileSyncResponseSchema =
    "http://schemas.microsoft.com/exchange/autodiscover/mobilesync/responseschema/2006";

enum class AutodiscoverSchema { Other = 0, Outlook = 1, MobileSync = 2 };

/// The schema that the request body accepts; Other also when the body is not XML.
AutodiscoverSchema AutoDiscover_GetAcceptableSchema(std::string_view request);

}  // namespace ombrelin
