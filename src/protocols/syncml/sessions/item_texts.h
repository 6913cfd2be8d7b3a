// Stored contacts, appointments and tasks shaped for one client before they are sent: the version it prefers, the
// fixes that common phones need, and only the properties and values that its device information lists. Each gives
// nothing when there is nothing to send.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "formats/vdata/moved_instances.h"
#include "sync/state_paths.h"

namespace ombrelin {

/// The version is "2.1", "3.0", another or empty (unchanged).
std::optional<std::string> FormatVCard(std::string_view vcard, const DeviceIdentity& device,
                                       std::string_view content_type, std::string_view version);

/// The version is "1.0", "2.0", another or empty (unchanged). A SIF event for "text/x-s4j-sife", which always
/// carries the whole series. `part` picks the events of one of the device's items once the text is in its version, so
/// that a 1.0 series still leaves out the instances that its moved ones stand for.
std::optional<std::string> FormatVCalendar(std::string_view vcalendar, const DeviceIdentity& device,
                                           std::string_view content_type, std::string_view version,
                                           EventPart part = {});

/// The same for a task; a SIF task for "text/x-s4j-sift".
std::optional<std::string> FormatVTODO(std::string_view vcalendar, const DeviceIdentity& device,
                                       std::string_view content_type, std::string_view version);

/// Drops what the client's capability for the type does not allow, and re-encodes the rest.
std::optional<std::string> FormatVData(std::string_view text, std::string_view content_type, std::string_view version,
                                       const DeviceIdentity& device);

/// Adds an "EMAIL;INTERNET:" copy of the preferred e-mail address, else of the first typed one, when there is none.
std::string VCard_DuplicateEmailAddress(std::string_view vcard);

/// Marks the card as version 2.1 and drops what such clients refuse.
std::optional<std::string> ConvertVCardToVersion21(std::string_view vcard);

/// A multi-line description as one quoted-printable line, which vCalendar 1.0 clients need. False when the text has
/// no description, or one plain line.
bool VCalendar_QPEncodeLineBreaks(std::string& vcalendar);

}  // namespace ombrelin
