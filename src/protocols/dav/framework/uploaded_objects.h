// What a calendar or address book accepts as the body of a PUT, and the answer that refuses the rest.
#pragma once

#include <optional>
#include <string_view>

#include "http/handler.h"

namespace ombrelin {

inline constexpr std::string_view kHttpUnsupportedMediaType = "HTTP/1.1 415 Unsupported Media Type\r\n";

enum class UploadedObject { Calendar, Card };

/// Nothing when the request's body can be stored as one item. Otherwise the refusal: 415 for a media type that is not
/// served, else 403; either names the condition that failed in a DAV error body. Refused are a body that is not one
/// complete calendar or card, a property that holds a control byte, and, for a calendar, a METHOD, components of more
/// than one UID or kind, or none that is an event or a task. An empty body is left to the caller.
std::optional<HttpResponse> RefuseUploadedObject(UploadedObject kind, const MESSAGECOMMANDPACK& command);

}  // namespace ombrelin
