// Stores the events and tasks of an uploaded calendar as items. Each function commits what it stores under the
// folder's StoreIndexLock, and saves the index once, unless the caller defers saves.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ombrelin {

class StoreFolder;

enum class ImportOutcome {
  Failed = 0,   ///< the text has nothing to store, the folder does not open, or an item could not be written
  Created = 1,  ///< at least one item is new
  Updated = 2,  ///< every item existed
};

struct ImportResult {
  ImportOutcome Outcome = ImportOutcome::Failed;
  std::string ItemID{};      ///< the last item created, else the last one updated
  int64_t ModifiedTime = 0;  ///< its stamp in seconds since 1970
};

struct ImportOptions {
  /// The item that the text's first event or task replaces, if it exists: an id, or an event's UID. Any other event or
  /// task replaces the item that has its own UID.
  std::string_view ItemID{};
  bool AlwaysCreate = false;  ///< replace nothing
};

/// The setting "VTODO Status": whether the tasks of a calendar text are stored.
bool VTODO_GetStatus();

/// Whether the text holds "BEGIN:VTODO", in any case.
bool HasTasksInCalendar(std::string_view text);

/// Stores each event, together with its overrides and the zones, as one appointment.
ImportResult CreateEventsFromVCALENDAR(StoreFolder& calendar, std::string_view text, const ImportOptions& options = {});

/// Stores each VTODO as one task.
ImportResult ProcessStoreTasksFromVCALENDAR(StoreFolder& tasks, std::string_view text,
                                            const ImportOptions& options = {});

/// The same by name. Where `folder` is a calendar, the tasks go to the mailbox's "/Tasks".
ImportResult ProcessStoreTasksFromVCALENDAR(std::string_view postoffice, std::string_view mailbox,
                                            std::string_view folder, std::string_view text,
                                            const ImportOptions& options = {});

/// Stores the events in `folder` and, when "VTODO Status" is on, the tasks too (see above).
ImportResult CreateStoreItemsFromVCALENDAR(std::string_view postoffice, std::string_view mailbox,
                                           std::string_view folder, std::string_view text,
                                           const ImportOptions& options = {});

/// Stores a whole text that has a VEVENT as a new appointment with this id.
[[nodiscard]] bool CreateStoreItemFromVCALENDAR(StoreFolder& calendar, std::string_view id, std::string_view text);

/// The same for an appointment that exists.
[[nodiscard]] bool UpdateStoreItemFromVCALENDAR(StoreFolder& calendar, std::string_view id, std::string_view text);

/// Stores a whole text that has a VTODO as one task, which is current afterwards: the one with this id, else the one
/// with the text's UID, else a new one. A `client_name` other than the task's id is kept in its row as the name that
/// its client put it under.
ImportResult ProcessUploadedTask(StoreFolder& tasks, std::string_view id, std::string_view text,
                                 std::string_view client_name = {});

}  // namespace ombrelin
