// The details of a meeting that a message invites to, from its calendar part.
#pragma once

#include <string>
#include <string_view>

#include "protocols/activesync/body_writer.h"

namespace ombrelin {

class AS_HTTPRequest;

/// Whether a message's calendar part asks for an answer.
bool IsMeetingRequestCalendar(std::string_view calendar);

/// Writes "Email:MeetingRequest" from the calendar's first event.
void AS_WriteMeetingRequest(const AS_HTTPRequest& request, AS_Writer& xml, std::string_view calendar);

/// The published form of a global object id for an event's UID, in base64.
std::string GetGlobalObjectId(std::string_view uid);

}  // namespace ombrelin
