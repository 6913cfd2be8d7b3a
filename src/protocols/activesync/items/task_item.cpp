#include "protocols/activesync/items/task_item.h"

#include <cstdlib>

#include "formats/vdata/property_finder.h"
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
  std::string_view Local;
  std::string_view Utc;
};

constexpr TaskDate kTaskDates[] = {{"PR_BNP_StartDate", "StartDate", "UTCStartDate"},
                                   {"PR_BNP_DueDate", "DueDate", "UTCDueDate"}};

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

// The store keeps both dates in UTC, and sends each in both forms: a device that reads only the UTC forms would
// otherwise lose them.
void WriteDate(AS_Writer& xml, const IndexItem& item, const TaskDate& date) {
  const std::optional<PropertyValue> value = StoreIndex_GetItemPropertyItem(item, date.Property);
  const FileTime* time = value ? std::get_if<FileTime>(&*value) : nullptr;
  if (!time) return;
  const std::string text = FormatFileTimeAsDelimitedTimeString(*time);
  AS_WriteProp(xml, Concat("Tasks:", date.Local), text);
  AS_WriteProp(xml, Concat("Tasks:", date.Utc), text);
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
                                                  std::string_view /*device_type*/) {
  if (!data) return std::nullopt;
  const std::string id = item.Id();
  const auto cleared = mode == UpdateMode::Full ? std::optional<std::string_view>("") : std::nullopt;
  AS_SetProp("PR_SUBJECT", "Subject", data, index, item, id, PropCode::Text, cleared);
  // The local forms are the device's wall clock; the UTC forms, where it sends them, are what the store keeps.
  for (const auto& [property, local, utc] : kTaskDates) {
    AS_SetProp(property, data.Child(utc) ? utc : local, data, index, item, id, PropCode::CompactTime);
  }
  AS_SetProp("PR_BNP_Complete", "Complete", data, index, item, id, PropCode::Integer);
  AS_SetProp("PR_SENSITIVITY", "Sensitivity", data, index, item, id, PropCode::Level);
  SetCompletion(index, item, id, data);
  // Stored on the store's own scale, so that it reads back as it was sent.
  if (const auto importance = StoredImportance(data.ChildText("Importance").value_or(""))) {
    StoreIndex_SetItemProperty(index, item, id, "PR_IMPORTANCE", *importance);
  }
  const PlainBodyText body = AS_FindPlainBody(data);
  AS_SetProp("PR_BODY", body.Element, body.Container, index, item, id, PropCode::Text);
  StoreIndex_SetItemProperty(index, item, id, "PR_BNP_vCalendar", GenerateVToDoFromStoreItemProps(item));
  return AS_ItemUpdate{};
}

}  // namespace ombrelin
