/*
 * Loads and saves appointments and tasks, whose data is split between an index row and a message
 * file. CalendarItems holds the common course, and its two subclasses say where a property lives,
 * how a row is rebuilt from the message and what the message repeats of the row. A property that
 * belongs to the file is only staged when set; SaveItem later writes the staged values into the
 * message and then drops them. Reads look at the staged values first, so a change is visible
 * before it is saved.
 */
#include "store/items/calendar/calendar_kinds.h"

#include "formats/vdata/content_lines.h"
#include "foundation/errors.h"
#include "foundation/printf.h"
#include "foundation/strings.h"
#include "store/index/item_properties.h"
#include "store/index/message_bodies.h"
#include "store/index/message_file.h"
#include "store/items/calendar/appointment_headers.h"
#include "store/items/calendar/calendar_names.h"
#include "store/items/calendar/item_from_calendar.h"
#include "store/items/calendar/item_recurrence.h"
#include "store/items/calendar/task_text.h"
#include "store/items/item_storage.h"

namespace ombrelin {
namespace {

std::string PathOf(const IndexItem& item) { return StoreIndex_GetItemFilePath(item).value_or(""); }

// A staged value wins over the file, which is still out of date at that point. The calendar has a
// property name of its own; other names only get a prefix, so "BODY" is read as "PR_BODY".
std::optional<std::string> ReadFileValue(const IndexItem& item, std::string_view store_name) {
  if (auto staged = GetStagedFileValue(item, store_name)) return staged;
  return GetProprertyFromStore(PathOf(item),
                               store_name == "VCALENDAR" ? "PR_BNP_vCalendar" : Concat("PR_", store_name));
}

/// Nothing when the message is too damaged to take them.
std::optional<std::string> WithStagedValues(const IndexItem& item, std::optional<std::string> message) {
  // Each value goes into the message that the previous step produced. Once a step yields nothing,
  // the remaining ones are skipped and the result stays empty.
  for (const std::string_view name : {"VCALENDAR", "BODY", "BODY_HTML"}) {
    const auto value = GetStagedFileValue(item, name);
    if (value && message) message = WithMessageProperty(*message, name, *value);
  }
  return message;
}

/// The file's calendar part, else a calendar that stands anywhere in it.
std::optional<std::string> FindCalendarText(std::string_view message) {
  if (auto part = MessageProperty(message, "PR_BNP_vCalendar")) return part;
  const auto block = FindVSection(message, "VCALENDAR");
  return block ? std::optional(std::string(block->Whole)) : std::nullopt;
}

/// Appointments and tasks are both messages with a text and a calendar part.
class CalendarItems : public StampedItemKind {
 public:
  using StampedItemKind::StampedItemKind;

  // Rebuilds the row from the file and fails only if the file cannot be read.
  bool LoadItem(IndexItem& item) const override {
    const auto message = ReadItemFile(item);
    if (!message) return false;
    Reported([&] { ReadRow(item, *message); });
    // The file has just been taken as the truth; a value left staged would be written over it by
    // the next save.
    DropStagedFileValues(item);
    AdoptFileStamp(item);
    return true;
  }

  bool SaveItem(IndexItem& item) const override {
    const auto old_file = ReadItemFile(item);
    // A missing file is normal for a new item and counts as an empty message. After any other
    // error the save stops, as a message built from nothing would replace one that merely could
    // not be read.
    if (!old_file && !old_file.NotFound()) {
      WriteStandardOutput(Printf("Unable to open %s. Error=%ld\n", PathOf(item), old_file.Error()));
      return false;
    }
    // WriteRow runs before WithStagedValues looks at the staged values, so a calendar that
    // WriteRow stages itself still gets into this message.
    const auto message = Reported([&] { return WithStagedValues(item, WriteRow(item, old_file.value_or({}))); });
    if (!message || !WriteItemFile(item, *message)) {
      WriteStandardOutput(Printf("Warning: Unable to update message body for file %s\n", PathOf(item)));
      return false;
    }
    // Dropped only after a successful write, so a failed save keeps them for another try.
    DropStagedFileValues(item);
    return true;
  }

  std::optional<PropertyValue> GetProperty(const IndexItem& item, std::string_view name) const override {
    const auto map = MapName(name);
    if (!map) return std::nullopt;
    if (map->Location == PropertyLocation::Row) return GetRowProperty(item, *map, name);
    const auto text = ReadFileValue(item, map->StoreName);
    return text ? TQProp_Convert(map->StoredType, map->ValueType, *text, name) : std::nullopt;
  }

  bool SetProperty(IndexItem& item, std::string_view name, const PropertyValue& value) const override {
    const auto map = MapName(name);
    if (!map) return false;
    // Nothing reaches the file here; the value waits for SaveItem.
    if (map->Location == PropertyLocation::File) return StageFileValue(item, map->StoreName, PropertyAsText(value));
    return MessageIndex_SetItemProperty(item, map->StoreName, ConvertToStoredText(*map, name, value));
  }

 private:
  // Tells whether a property lives in the row or in the file, and under which name and type.
  // Nothing means that this kind does not know the property, and then reads and writes of it fail.
  virtual std::optional<TQ_PROPMAP> MapName(std::string_view name) const = 0;
  virtual void ReadRow(IndexItem& item, std::string_view message) const = 0;

  /// The message, which is empty for a new item, with what it repeats of the row.
  virtual std::string WriteRow(IndexItem& item, std::string_view message) const = 0;
};

class AppointmentItems final : public CalendarItems {
 public:
  AppointmentItems() : CalendarItems("*.CAL") {}

 private:
  std::optional<TQ_PROPMAP> MapName(std::string_view name) const override { return MAPIPropNameToCALPropName(name); }

  // The headers fill the row first and the calendar is applied over them. Without a calendar, the
  // row stays as the headers made it.
  void ReadRow(IndexItem& item, std::string_view message) const override {
    DOMCreateAppointmentNode(item, message);
    const auto calendar = FindCalendarText(message);
    if (!calendar) return;
    // A device's busy status, and the answer to an invitation, are in the header alone.
    const std::string busy_status = item.GetPropertyAsString("BUSYSTATUS");
    SetStoreItemPropsFromVCALENDAR(item, *calendar, CalendarLoadMode::Rebuild);
    SetExtraOccurrencesMark(item, *calendar);
    // Puts back the status read before the calendar was applied. If the headers gave none, the
    // calendar's result stands.
    if (!busy_status.empty()) item.SetNodeText("BUSYSTATUS", busy_status);
  }

  // Every writer of a calendar passes here, whichever protocol it came by.
  std::string WriteRow(IndexItem& item, std::string_view message) const override {
    // Without a staged calendar the text is not changing, so the mark in the row is left alone.
    if (const auto calendar = GetStagedFileValue(item, "VCALENDAR")) SetExtraOccurrencesMark(item, *calendar);
    return message.empty() ? Calendar_SaveFromIndexToMAI(item) : Calendar_MergeIndexToMAI(item, message);
  }
};

class TaskItems final : public CalendarItems {
 public:
  TaskItems() : CalendarItems("*.TSK") {}

 private:
  std::optional<TQ_PROPMAP> MapName(std::string_view name) const override { return MAPIPropNameToTaskPropName(name); }

  void ReadRow(IndexItem& item, std::string_view message) const override {
    if (const auto calendar = FindCalendarText(message)) {
      SetStoreTaskPropsFromVCALENDAR(item, *calendar, CalendarLoadMode::Rebuild);
    }
  }

  // A task has no headers of its own: only its calendar text lets a lost row be rebuilt.
  std::string WriteRow(IndexItem& item, std::string_view message) const override {
    // An existing message is returned as it is: a change to the row alone does not alter the file
    // of a task, only staged values do.
    if (!message.empty()) return std::string(message);
    // A calendar that the caller has staged is kept; one is generated from the row only for a new
    // task that has none.
    if (!GetStagedFileValue(item, "VCALENDAR"))
      StageFileValue(item, "VCALENDAR", GenerateVToDoFromStoreItemProps(item));
    // An empty header block, to which SaveItem adds the staged calendar and texts.
    return "\r\n";
  }
};

}  // namespace

// Built on the first call and shared from then on, so the reference stays valid until the program
// ends.
const ItemKind& AppointmentKind() {
  static const AppointmentItems kind;
  return kind;
}

const ItemKind& TaskKind() {
  static const TaskItems kind;
  return kind;
}

}  // namespace ombrelin
