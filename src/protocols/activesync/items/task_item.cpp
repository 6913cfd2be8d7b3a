#include "protocols/activesync/items/task_item.h"

#include <cstdlib>

#include "formats/vdata/property_finder.h"
#include "foundation/dates.h"
#include "foundation/encoded_words.h"
#include "foundation/strings.h"
#include "platform/clock.h"
#include "protocols/activesync/items/plain_body.h"
#include "protocols/activesync/items/property_writers.h"
#include "store/index/item_properties.h"
#include "store/items/calendar/task_text.h"
#include "store/items/item_values.h"

namespace ombrelin {
namespace {

constexpr int32_t kCompletedStatus = 2;    // "COMPLETED" in kTaskStatusNames
constexpr int32_t kNeedsActionStatus = 3;  // "NEEDS-ACTION"
constexpr double kCompletedPercent = 100.0;

/// The device's importance (2 high, 1 normal, 0 low) and the store's, which is on iCalendar's scale of PRIORITY: 1 to 4
/// high, 5 normal, 6 to 9 low, 0 undefined.
struct ImportanceLevel {
  std::string_view Device;
  int32_t Stored;  ///< what the device's value is stored as
  int32_t First;
  int32_t Last;
};

constexpr ImportanceLevel kImportanceLevels[] = {{"2", 1, 1, 4}, {"1", 5, 5, 5}, {"0", 9, 6, 9}};
constexpr std::string_view kNormalImportance = "1";

struct TaskDate {
  std::string_view Property;
  /// The minutes by which the device's wall clock was ahead of UTC at the date.
  std::string_view Bias;
  std::string_view Local;
  std::string_view Utc;
};

constexpr TaskDate kTaskDates[] = {{"PR_BNP_StartDate", "PR_BNP_StartDateBias", "StartDate", "UTCStartDate"},
                                   {"PR_BNP_DueDate", "PR_BNP_DueDateBias", "DueDate", "UTCDueDate"}};
constexpr int32_t kLargestBias = 14 * 60;

/// What the store keeps for a task without the date, as every writer of tasks does.
FileTime NoDate() { return UnixTimeToFileTime(kNoDateUnixTime); }
constexpr int32_t kUndefinedImportance = 0;

std::string_view DeviceImportance(int32_t stored) {
  for (const ImportanceLevel& level : kImportanceLevels) {
    if (stored >= level.First && stored <= level.Last) return level.Device;
  }
  return kNormalImportance;
}

std::optional<int32_t> StoredImportance(std::string_view device) {
  for (const ImportanceLevel& level : kImportanceLevels) {
    if (level.Device == device) return level.Stored;
  }
  return std::nullopt;
}

// The store keeps both dates in UTC, and each with the device's bias, so that a date moved by another client keeps
// its wall-clock form. Each goes out in both forms: a device that reads only the UTC forms would otherwise lose them.
void WriteDate(AS_Writer& xml, const IndexItem& item, const TaskDate& date) {
  const std::optional<PropertyValue> value = StoreIndex_GetItemPropertyItem(item, date.Property);
  const FileTime* time = value ? std::get_if<FileTime>(&*value) : nullptr;
  if (!time || *time == NoDate()) return;
  const std::optional<PropertyValue> bias = StoreIndex_GetItemPropertyItem(item, date.Bias);
  const int32_t minutes = bias ? PropertyAsInteger(*bias) : 0;
  AS_WriteProp(xml, Concat("Tasks:", date.Local),
               FormatFileTimeAsDelimitedTimeString(FileTime_ApplyBias(*time, minutes)));
  AS_WriteProp(xml, Concat("Tasks:", date.Utc), FormatFileTimeAsDelimitedTimeString(*time));
}

// The UTC form, where the device sends one, is the date; the local one gives the bias. A device that sends only one
// form has no bias.
void SetDate(STOREINDEXTYPE& index, IndexItem& item, std::string_view id, XmlNode data, const TaskDate& date) {
  AS_SetProp(date.Property, data.Child(date.Utc) ? date.Utc : date.Local, data, index, item, id, PropCode::CompactTime);
  const std::optional<std::string> local = data.ChildText(date.Local);
  const std::optional<std::string> utc = data.ChildText(date.Utc);
  if (!local && !utc) return;
  int32_t bias = 0;
  if (local && utc) {
    const PropertyValue wall = AS_ConvertToStoreValue(*local, PropCode::CompactTime);
    const PropertyValue universal = AS_ConvertToStoreValue(*utc, PropCode::CompactTime);
    const FileTime* wall_time = std::get_if<FileTime>(&wall);
    const FileTime* universal_time = std::get_if<FileTime>(&universal);
    if (wall_time && universal_time && !IsEmptyModificationDate(*wall_time) &&
        !IsEmptyModificationDate(*universal_time)) {
      const std::int64_t minutes = FileTime_DiffInSecs(*universal_time, *wall_time) / 60;
      if (minutes >= -kLargestBias && minutes <= kLargestBias) bias = static_cast<int32_t>(minutes);
    }
  }
  StoreIndex_SetItemProperty(index, item, id, date.Bias, bias);
}

/// A completed task carries the time it was done; one that a client marked done without it, the time of that change.
void WriteCompletion(AS_Writer& xml, const IndexItem& item) {
  if (StoreItem_GetInteger(item, "PR_BNP_Complete").value_or(0) == 0) return;
  const auto done = StoreItem_GetTime(item, "PR_BNP_CompleteDate");
  if (const auto time = done ? done : StoreItem_GetModifiedTime(item)) {
    xml.Element("Tasks:DateCompleted", FormatFileTimeAsDelimitedTimeString(*time));
  }
}

/// Done or reopened: the progress that calendar clients read says the same as Complete.
void SetCompletion(STOREINDEXTYPE& index, IndexItem& item, std::string_view id, XmlNode data) {
  const auto complete = data.ChildText("Complete");
  if (complete == "1") {
    StoreIndex_SetItemProperty(index, item, id, "PR_BNP_PercentComplete", kCompletedPercent);
    StoreIndex_SetItemProperty(index, item, id, "PR_BNP_Status", kCompletedStatus);
    AS_SetProp("PR_BNP_CompleteDate", "DateCompleted", data, index, item, id, PropCode::CompactTime);
    if (!StoreItem_GetTime(item, "PR_BNP_CompleteDate")) {
      StoreIndex_SetItemProperty(index, item, id, "PR_BNP_CompleteDate", Now());
    }
  } else if (complete == "0") {
    if (StoreItem_GetInteger(item, "PR_BNP_Status") == kCompletedStatus) {
      StoreIndex_SetItemProperty(index, item, id, "PR_BNP_Status", kNeedsActionStatus);
    }
    if (std::atof(item.GetPropertyAsString("PERCCOMP").c_str()) >= kCompletedPercent)
      item.RemoveNodeProperty("PERCCOMP");
    item.RemoveNodeProperty("COMPLETEDATE");
  }
}

void WriteDescription(AS_Writer& xml, const IndexItem& item) {
  const std::optional<PropertyValue> calendar = StoreIndex_GetItemPropertyItem(item, "PR_BNP_vCalendar");
  if (!calendar) return;
  const std::string description = RemoveQPMarkup(getVCALString(PropertyAsText(*calendar), "DESCRIPTION"));
  if (description.empty()) return;
  AS_WritePlainBody(xml, "Tasks", description);
}

}  // namespace

std::optional<AS_ItemData> AS_GetTaskAsString(const STOREINDEXTYPE& index, std::string_view id,
                                              const ItemFetch& /*fetch*/) {
  const std::optional<IndexItem> item = index.SortedIndex.SelectNodeByMessageID(id);
  if (!item) return std::nullopt;
  AS_ItemData data;
  AS_Writer& xml = data.Xml;
  AS_WriteProp(xml, *item, "PR_SUBJECT", "Tasks:Subject", PropCode::Text);
  for (const TaskDate& date : kTaskDates) WriteDate(xml, *item, date);
  AS_WriteProp(xml, *item, "PR_BNP_Complete", "Tasks:Complete", PropCode::Integer);
  WriteCompletion(xml, *item);
  AS_WriteProp(xml, *item, "PR_SENSITIVITY", "Tasks:Sensitivity", PropCode::Level);
  if (const std::optional<PropertyValue> importance = StoreIndex_GetItemPropertyItem(*item, "PR_IMPORTANCE")) {
    xml.Element("Tasks:Importance", DeviceImportance(PropertyAsInteger(*importance)));
  }
  WriteDescription(xml, *item);
  return data;
}

std::optional<AS_ItemUpdate> AS_SetTaskProperties(STOREINDEXTYPE& index, IndexItem& item, XmlNode data, UpdateMode mode,
                                                  const ItemWriter& writer) {
  if (!data) return std::nullopt;
  const std::string id = item.Id();
  const auto cleared = [&](std::string_view element) { return !data.Child(element) && writer.Clears(mode, element); };
  AS_SetProp("PR_SUBJECT", "Subject", data, index, item, id, PropCode::Text,
             cleared("Subject") ? std::optional<std::string_view>("") : std::nullopt);
  // The local forms are the device's wall clock; the UTC forms, where it sends them, are what the store keeps.
  for (const TaskDate& date : kTaskDates) {
    if (cleared(date.Local) && cleared(date.Utc)) {
      StoreIndex_SetItemProperty(index, item, id, date.Property, NoDate());
      StoreIndex_SetItemProperty(index, item, id, date.Bias, int32_t{0});
    } else {
      SetDate(index, item, id, data, date);
    }
  }
  AS_SetProp("PR_BNP_Complete", "Complete", data, index, item, id, PropCode::Integer);
  AS_SetProp("PR_SENSITIVITY", "Sensitivity", data, index, item, id, PropCode::Level,
             cleared("Sensitivity") ? std::optional<std::string_view>("0") : std::nullopt);
  SetCompletion(index, item, id, data);
  // Stored on the store's own scale, so that it reads back as it was sent.
  if (const auto importance = StoredImportance(data.ChildText("Importance").value_or(""))) {
    StoreIndex_SetItemProperty(index, item, id, "PR_IMPORTANCE", *importance);
  } else if (cleared("Importance")) {
    StoreIndex_SetItemProperty(index, item, id, "PR_IMPORTANCE", kUndefinedImportance);
  }
  const PlainBodyText body = AS_FindPlainBody(data);
  AS_SetProp("PR_BODY", body.Element, body.Container, index, item, id, PropCode::Text);
  StoreIndex_SetItemProperty(index, item, id, "PR_BNP_vCalendar", GenerateVToDoFromStoreItemProps(item));
  return AS_ItemUpdate{};
}

}  // namespace ombrelin
