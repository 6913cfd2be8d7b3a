// The SIF forms of an appointment ("text/x-s4j-sife") and a task ("text/x-s4j-sift"): small XML documents that some
// clients send in place of vCalendar text. Converted both ways.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sync/state_paths.h"

namespace ombrelin {

class StoreFolder;

/// A stored vCalendar text as a SIF document; nothing for an empty text. No caller gives a zone offset.
std::optional<std::string> FormatVCalendarToFunambol(std::string_view vcalendar, std::string_view version,
                                                     std::string_view device_id,
                                                     std::string_view time_zone_offset = {});
std::optional<std::string> FormatVTODOToFunambol(std::string_view vcalendar, std::string_view version,
                                                 std::string_view device_id, std::string_view time_zone_offset = {});

struct SifStoreResult {
  int Result = 0;  ///< 1 created, 2 updated, 0 failed or a field could not be read
  std::string ItemID;
  std::uint32_t ModifiedDate = 0;  ///< seconds since 1970
};

/// Stores a SIF document as the item with that id (created when missing) in the folder.
SifStoreResult SyncMLServer_CreateStoreItemFromFunambolEvent(const DeviceIdentity& device, std::string_view folder,
                                                             std::string_view item_id, std::string_view sif,
                                                             std::string_view time_zone_offset = {});
SifStoreResult SyncMLServer_CreateStoreItemFromFunambolTask(const DeviceIdentity& device, std::string_view folder,
                                                            std::string_view item_id, std::string_view sif,
                                                            std::string_view time_zone_offset = {});

}  // namespace ombrelin
