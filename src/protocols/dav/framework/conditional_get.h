// A GET or HEAD from a client that may hold the current version already: it names that version in "If-None-Match:"
// or "If-Modified-Since:", and then gets 304 without the content.
#pragma once

#include <optional>
#include <string_view>

#include "http/request_record.h"
#include "http/response.h"
#include "platform/clock.h"

namespace ombrelin {

/// Whether the request's conditions hold the version: "If-None-Match:" is "*" or names `entity_tag` (with its quotes;
/// a weak tag counts), or, only when there is no such header, "If-Modified-Since:" is a valid date no earlier than
/// `modified`, to the second.
bool ClientHasVersion(const MESSAGECOMMANDPACK& command, std::string_view entity_tag, std::optional<FileTime> modified);

/// 304 with the entity tag, the standard headers and no content.
HttpResponse NotModifiedResponse(const MESSAGECOMMANDPACK& command, std::string_view entity_tag);

}  // namespace ombrelin
