// Where published calendars are kept: "_" and their name, in the resource's calendar folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "http/request_record.h"

namespace ombrelin {

/// The resource's folder, "Calendar" when it names none.
std::string_view PublishingFolder(const MESSAGECOMMANDPACK& command);

/// The file of a published calendar of the resource; nothing for a name that is no single plain name.
std::optional<std::string> PublishedCalendarPath(const MESSAGECOMMANDPACK& command, std::string_view name);

}  // namespace ombrelin
