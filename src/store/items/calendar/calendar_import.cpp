/*
 * Cuts a calendar text into one self-contained calendar per UID and stores each as an appointment
 * or a task. GroupByUID collects the blocks, CalendarFrame supplies the header lines and zones
 * that go around them, and ImportSeries takes the groups one by one under a single lock, picks or
 * creates an item and hands it to the caller's writer. Combine folds the outcomes into one result,
 * in which a failure outweighs any success. The functions for a single item at the end skip the
 * split and store the text whole. Blocks and zones are views, so the text must outlive the import.
 */
#include "store/items/calendar/calendar_import.h"

#include <functional>
#include <map>
#include <vector>

#include "formats/mime/header_block.h"
#include "formats/vdata/calendar_context.h"
#include "formats/vdata/property_finder.h"
#include "formats/vdata/seven_bit.h"
#include "foundation/dates.h"
#include "foundation/debug_log.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "platform/process.h"
#include "store/folders/folder_names.h"
#include "store/items/calendar/event_times.h"
#include "store/items/calendar/item_from_calendar.h"
#include "store/items/item_values.h"
#include "store/items/store_provider.h"

namespace ombrelin {
namespace {

/// The blocks that make one item: a master and its overrides.
struct CalendarSeries {
  std::string UID;
  std::vector<VSectionText> Blocks;
};

// Blocks with the UIDs A, none, A and B give three groups: A with two blocks, the one without a
// UID, and B. A block without a UID always gets a group of its own, as nothing ties it to another.
std::vector<CalendarSeries> GroupByUID(std::string_view text, std::string_view name) {
  std::vector<CalendarSeries> all;
  std::map<std::string, size_t> places;
  for (const VSectionText& block : FindVSections(text, name)) {
    const std::string uid = getVCALString(block.Inner, "UID");
    // A new UID is entered with the place that the next group will take, so `place` equals
    // all.size() exactly when a group has to be added.
    const size_t place = uid.empty() ? all.size() : places.try_emplace(uid, all.size()).first->second;
    if (place == all.size()) all.push_back({uid, {}});
    all[place].Blocks.push_back(block);
  }
  return all;
}

/// A calendar's own lines and its zones, which each of its items needs.
class CalendarFrame {
 public:
  // The head is what stands at depth 1: BEGIN:VCALENDAR, which raises the depth to 1 itself, and
  // the calendar's properties. A nested BEGIN raises the depth to 2 before the test, so its block
  // stays out. The loop ends with the first calendar's END line, which is left for the caller to
  // add.
  explicit CalendarFrame(std::string_view text) : zones_(FindVSections(text, "VTIMEZONE")) {
    int depth = 0;
    for (const VContentLine& line : SplitVContentLines(text)) {
      if (EqualsNoCase(line.Name, "BEGIN")) ++depth;
      if (depth == 1 && line.HasColon && !EqualsNoCase(line.Name, "END")) {
        head_ += text.substr(line.Begin, line.End - line.Begin);
      }
      if (EqualsNoCase(line.Name, "END") && --depth == 0) break;
    }
    // A text that opens with a bare VEVENT would have that event's lines as its head, so they give
    // way to a plain opening line.
    if (!StartsWithNoCase(head_, "BEGIN:VCALENDAR")) head_ = Concat("BEGIN:VCALENDAR", GetVLineEnding(text));
  }

  const std::string& Head() const { return head_; }

  /// The zones and blocks of one item. Of several zones it gets those that it names, if it names any.
  std::string Components(const CalendarSeries& series) const {
    std::string blocks;
    for (const VSectionText& block : series.Blocks) blocks += block.Whole;
    // Long lines may be folded in the middle of a zone's name, which the search would then miss.
    // Only the search uses this copy; the blocks returned keep their folds.
    const std::string unfolded = UnFoldValue(blocks);
    std::string named;
    for (const VSectionText& zone : zones_) {
      if (Contains(unfolded, getVCALString(zone.Inner, "TZID"))) named += zone.Whole;
    }
    // If the blocks name no zone, the calendar's first one goes along.
    if (named.empty() && !zones_.empty()) named = zones_.front().Whole;
    return named + blocks;
  }

 private:
  std::string head_;
  std::vector<VSectionText> zones_;
};

// Describes the folder's current item, so it must run before another one is selected. An item
// without a stamp gets the time 0.
ImportResult ResultFor(const StoreFolder& folder, ImportOutcome outcome) {
  const auto modified = StoreItem_GetModifiedTime(folder.CurrentItem());
  return {outcome, folder.CurrentItem().Id(), modified ? UnixTimeFromFileTime(*modified) : 0};
}

// Failure sticks, and its result carries no id. Otherwise the later result wins, except that an
// update never hides a creation: Created, Updated, Created ends with the third item, Created,
// Updated with the first.
ImportResult Combine(const ImportResult& earlier, const ImportResult& later) {
  if (earlier.Outcome == ImportOutcome::Failed || later.Outcome == ImportOutcome::Failed) return {};
  return earlier.Outcome == ImportOutcome::Created && later.Outcome == ImportOutcome::Updated ? earlier : later;
}

/// Makes current the item to replace, or a new one.
ImportOutcome SelectOrCreate(StoreFolder& folder, const ImportOptions& options, std::string_view uid) {
  const auto select = [&](std::string_view key) {
    return folder.SelectItemByField("APPOINTMENTUID", key) || folder.SelectItem(key);
  };
  // The caller's ItemID goes before the text's own UID, and each is tried as an appointment's UID
  // before it is tried as an item id.
  if (!options.AlwaysCreate && (select(options.ItemID) || select(uid))) return ImportOutcome::Updated;
  return folder.CreateItem(GetItemIdByClass(folder.Location().Kind)) ? ImportOutcome::Created : ImportOutcome::Failed;
}

using SeriesWriter = std::function<void(IndexItem& item, const CalendarSeries& series, ImportOutcome outcome)>;

// Takes `options` by value because the loop changes them. A series that fails does not stop the
// loop: later ones are still stored, though the result stays Failed.
ImportResult ImportSeries(StoreFolder& folder, const std::vector<CalendarSeries>& all, ImportOptions options,
                          const SeriesWriter& write) {
  const StoreIndexLock lock(folder);
  if (all.empty() || !lock.IsLocked()) return {};

  const bool caller_saves = folder.DeferSaves(true);
  // Updated is the neutral start: combined with the first series' result, it yields that result.
  ImportResult result{.Outcome = ImportOutcome::Updated};
  for (const CalendarSeries& series : all) {
    const ImportOutcome outcome = SelectOrCreate(folder, options, series.UID);
    // Runs before the writer, so whatever the writer sets from the text comes on top of it.
    if (outcome == ImportOutcome::Created) folder.SetProperty("PR_BNP_AppointmentUID", std::string(options.ItemID));
    if (outcome != ImportOutcome::Failed) write(folder.EditItem(), series, outcome);
    result = Combine(result, folder.CommitItem() ? ResultFor(folder, outcome) : ImportResult{});
    // The id was meant for the first series alone; kept, it would make the next series replace the
    // item just written.
    options.ItemID = {};
  }
  folder.DeferSaves(caller_saves);
  // If saves were already deferred on entry, saving is left to whoever deferred them. Otherwise a
  // failed save turns the whole import into a failure, whatever was committed.
  return caller_saves || folder.Save() ? result : ImportResult{};
}

std::string TaskCalendarHead() {
  static KeptSetting<std::string> domain(
      [] { return GetRegistryString(kHttpServiceKey, "Product Domain").value_or("tessaroute.invalid"); });
  // A line break in the setting would otherwise start a calendar line of its own.
  return Concat("BEGIN:VCALENDAR\r\nPRODID:-//", StripLineBreaks(domain()),
                " Tessaroute Calendar V1.1//EN\r\nVERSION:2.0\r\nMETHOD:PUBLISH\r\n");
}

// Writes to the current item, so the caller must have selected or created one and must hold the
// lock.
bool StoreWholeEvent(StoreFolder& calendar, std::string_view text) {
  SetStoreItemPropsFromVCALENDAR(calendar.EditItem(), text);
  return calendar.CommitItem();
}

}  // namespace

bool VTODO_GetStatus() {
  // A missing setting counts as on; only a stored 0 turns tasks off.
  static KeptSetting<bool> on([] { return GetRegistryWord(kHttpServiceKey, "VTODO Status").value_or(1) != 0; });
  return on();
}

bool HasTasksInCalendar(std::string_view text) { return ContainsNoCase(text, "BEGIN:VTODO"); }

ImportResult CreateEventsFromVCALENDAR(StoreFolder& calendar, std::string_view text, const ImportOptions& options) {
  if (calendar.Location().Kind != StoreKind::Calendar) return {};
  const CalendarFrame frame(text);
  const std::string end = Concat("END:VCALENDAR", GetVLineEnding(text));
  const auto write = [&](IndexItem& item, const CalendarSeries& series, ImportOutcome outcome) {
    if (outcome == ImportOutcome::Created) {
      DebugLog("Creating Appointment: %s\n", item.Id());
    } else {
      DebugLog("Updating Appointment: %s\n", item.GetPropertyAsString("APPOINTMENTUID"));
    }
    SetStoreItemPropsFromVCALENDAR(item, Concat(frame.Head(), frame.Components(series), end));
  };
  return ImportSeries(calendar, GroupByUID(text, "VEVENT"), options, write);
}

ImportResult ProcessStoreTasksFromVCALENDAR(StoreFolder& tasks, std::string_view text, const ImportOptions& options) {
  if (tasks.Location().Kind != StoreKind::Tasks) return {};
  const CalendarFrame frame(text);
  const std::string offset = VCalendar_GetStandardOffset(text);
  // Taken from the uploaded head, because the stored calendar gets a head of its own that states
  // 2.0 whatever the upload said.
  const std::string version = getVCALString(frame.Head(), "VERSION");
  const auto write = [&](IndexItem& item, const CalendarSeries& series, ImportOutcome) {
    const std::string stored =
        Concat(TaskCalendarHead(), NormaliseLineFeeds(frame.Components(series)), "END:VCALENDAR\r\n");
    // The master found here is a view into `stored`, which therefore has to be a named string.
    SetStoreItemPropsFromVToDo(item, FindMasterComponent(stored, "VTODO").value_or(""), offset, version);
    StoreItem_SetProperty(item, "PR_BNP_vCalendar", ConvertUTF8VCalendarTo7Bit(stored));
  };
  return ImportSeries(tasks, GroupByUID(text, "VTODO"), options, write);
}

ImportResult ProcessStoreTasksFromVCALENDAR(std::string_view postoffice, std::string_view mailbox,
                                            std::string_view folder, std::string_view text,
                                            const ImportOptions& options) {
  const bool holds_tasks = GetFolderTypeFromRelativePath(postoffice, mailbox, folder) == StoreKind::Tasks;
  const auto tasks = StoreFolder_Open(postoffice, mailbox, holds_tasks ? folder : "/Tasks", StoreKind::Tasks);
  return tasks ? ProcessStoreTasksFromVCALENDAR(*tasks, text, options) : ImportResult{};
}

ImportResult CreateStoreItemsFromVCALENDAR(std::string_view postoffice, std::string_view mailbox,
                                           std::string_view folder, std::string_view text,
                                           const ImportOptions& options) {
  // Empty means that the text has no event, which differs from events that failed: only the latter
  // may spoil the result of the tasks.
  std::optional<ImportResult> events;
  if (FindVSection(text, "VEVENT")) {
    const auto calendar = StoreFolder_Open(postoffice, mailbox, folder, StoreKind::Calendar);
    events = calendar ? CreateEventsFromVCALENDAR(*calendar, text, options) : ImportResult{};
  }
  // A text with nothing but tasks therefore yields Failed while the setting is off.
  if (!VTODO_GetStatus() || !FindVSection(text, "VTODO")) return events.value_or(ImportResult{});
  const ImportResult tasks = ProcessStoreTasksFromVCALENDAR(postoffice, mailbox, folder, text, options);
  return events ? Combine(*events, tasks) : tasks;
}

bool CreateStoreItemFromVCALENDAR(StoreFolder& calendar, std::string_view id, std::string_view text) {
  const StoreIndexLock lock(calendar);
  // The order matters: the text is checked before CreateItem, so one without an event leaves no
  // empty appointment behind.
  return lock.IsLocked() && FindVSection(text, "VEVENT") && calendar.CreateItem(id) && StoreWholeEvent(calendar, text);
}

bool UpdateStoreItemFromVCALENDAR(StoreFolder& calendar, std::string_view id, std::string_view text) {
  const StoreIndexLock lock(calendar);
  return lock.IsLocked() && FindVSection(text, "VEVENT") && calendar.SelectItem(id) && StoreWholeEvent(calendar, text);
}

ImportResult ProcessUploadedTask(StoreFolder& tasks, std::string_view id, std::string_view text,
                                 std::string_view client_name) {
  const auto todo = FindMasterComponent(text, "VTODO");
  const StoreIndexLock lock(tasks);
  if (!todo || !lock.IsLocked() || tasks.Location().Kind != StoreKind::Tasks) return {};

  // Tries `id` first, then the UID of the master VTODO, and creates a task only if both find
  // nothing.
  const ImportOutcome outcome = SelectOrCreate(tasks, {.ItemID = id}, getVCALString(*todo, "UID"));
  if (outcome == ImportOutcome::Failed) {
    WriteStandardOutput("ProcessUploadedTask::Unable to create store item\n");
    return {};
  }
  SetStoreTaskPropsFromVCALENDAR(tasks.EditItem(), text);
  // With an empty name, or one equal to the id, a name kept earlier is not touched.
  if (!client_name.empty() && client_name != tasks.CurrentItem().Id()) {
    tasks.EditItem().SetAttributeText(kClientNameProperty, client_name);
  }
  if (tasks.CommitItem()) return ResultFor(tasks, outcome);
  WriteStandardOutput("ProcessUploadedTask::StoreFolder_Save Failed\n");
  return {};
}

}  // namespace ombrelin
