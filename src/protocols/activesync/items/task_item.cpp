#include "protocols/activesync/items/task_item.h"

#include "formats/vdata/property_finder.h"
#include "foundation/dates.h"
#include "foundation/encoded_words.h"
#include "foundation/strings.h"
#include "protocols/activesync/items/plain_body.h"
#include "protocols/activesync/items/property_writers.h"
#include "store/index/item_properties.h"
#include "store/items/calendar/task_text.h"

namespace ombrelin {
namespace {

constexpr int32_t kCompletedStatus = 2;  // "COMPLETED" in kTaskStatusNames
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

// The store keeps both dates in UTC, and sends each in both forms: a device that reads only the UTC forms would
// otherwise lose them.
void WriteDate(AS_Writer& xml, const IndexItem& item, const TaskDate& date) {
  const std::optional<PropertyValue> value = StoreIndex_GetItemPropertyItem(item, date.Property);
  const FileTime* time = value ? std::get_if<FileTime>(&*value) : nullptr;
  if (!time || *time == NoDate()) return;
  const std::string text = FormatFileTimeAsDelimitedTimeString(*time);
  AS_WriteProp(xml, Concat("Tasks:", date.Local), text);
  AS_WriteProp(xml, Concat("Tasks:", date.Utc), text);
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
  for (const auto& [property, local, utc] : kTaskDates) {
    if (cleared(local) && cleared(utc)) {
      StoreIndex_SetItemProperty(index, item, id, property, NoDate());
    } else {
      AS_SetProp(property, data.Child(utc) ? utc : local, data, index, item, id, PropCode::CompactTime);
    }
  }
  AS_SetProp("PR_BNP_Complete", "Complete", data, index, item, id, PropCode::Integer);
  AS_SetProp("PR_SENSITIVITY", "Sensitivity", data, index, item, id, PropCode::Level,
             cleared("Sensitivity") ? std::optional<std::string_view>("0") : std::nullopt);
  if (data.ChildText("Complete") == "1") {
    StoreIndex_SetItemProperty(index, item, id, "PR_BNP_PercentComplete", kCompletedPercent);
    StoreIndex_SetItemProperty(index, item, id, "PR_BNP_Status", kCompletedStatus);
  }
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
