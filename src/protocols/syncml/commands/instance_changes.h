// A device's change of one of the items that a calendar item is split into for it (see `MovedInstances`), folded back
// into the stored calendar text, which keeps the series and its moved instances together.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ombrelin {

/// The stored text with the device's text of one of its items in the place of what that item holds. For the series
/// (no key), the device's series and the moved instances that the store holds: an exclusion of the device's that
/// stands for one of them (1.0 devices exclude each moved instance) is dropped, and the series keeps its UID. For a
/// moved instance, the device's first event takes that instance's place under the instance's UID and recurrence id.
/// Both texts are iCalendar. Nothing when the store no longer moves that instance.
std::optional<std::string> FoldDeviceItem(std::string_view stored, std::optional<std::string_view> moved_key,
                                          std::string_view device);

/// A device's new item that holds only a moved instance of the stored series, taken into the stored text: in the
/// place of the instance that the store moves at that occurrence, or as a new one, its occurrence no longer excluded.
/// The instance's key comes with it. Nothing when the device's text holds a series of its own.
struct FoldedInstance {
  std::string Text;
  std::string Key;
};
std::optional<FoldedInstance> FoldDeviceInstance(std::string_view stored, std::string_view device);

/// The stored text without that moved instance, and with its occurrence excluded from the series. Nothing when the
/// store does not move that instance.
std::optional<std::string> DropMovedInstance(std::string_view stored, std::string_view moved_key);

/// The device's text of the moved instance that `moved_key` names, with a RECURRENCE-ID for that occurrence in the
/// zone of the stored series when the device kept none (1.0 devices may drop the X-RECURRENCE-ID that they were
/// sent). For a device's edit of an instance that the store no longer moves.
std::string WithOccurrenceNamed(std::string_view stored, std::string_view moved_key, std::string_view device);

/// The device's text of a moved instance as an event of its own, for an instance whose series is gone. Any other text
/// as it is.
std::string AsSingleEvent(std::string_view device);

/// The stored text with the occurrence that `moved_key` names excluded from the series. Nothing when there is no
/// series, or when it excludes that occurrence already.
std::optional<std::string> ExcludeOccurrence(std::string_view stored, std::string_view moved_key);

}  // namespace ombrelin
