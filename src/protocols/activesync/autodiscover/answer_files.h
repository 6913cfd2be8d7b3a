// Autodiscover answers that an administrator has written for a domain; see docs/formats/autodiscover-answers.md.
#pragma once

#include <optional>
#include <string>

#include "http/autodiscover_schema.h"
#include "protocols/activesync/autodiscover/requested_address.h"

namespace ombrelin {

/// The domain's file, or else the one for any domain, with its placeholders filled in. Nothing when there is neither.
std::optional<std::string> AutoDiscover_CustomResponse(AutodiscoverSchema schema, const RequestedAddress& address);

}  // namespace ombrelin
