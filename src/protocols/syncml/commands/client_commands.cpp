#include "protocols/syncml/commands/client_commands.h"

#include "foundation/base64.h"
#include "foundation/debug_log.h"
#include "foundation/errors.h"
#include "foundation/strings.h"
#include "platform/ascii.h"
#include "protocols/syncml/commands/body_commands.h"
#include "protocols/syncml/commands/client_changes.h"
#include "protocols/syncml/commands/store_items.h"
#include "protocols/syncml/sessions/client_session.h"
#include "protocols/syncml/sessions/device_data.h"
#include "protocols/syncml/sessions/message_nodes.h"
#include "protocols/syncml/sessions/response_body.h"
#include "protocols/syncml/stores/anchors.h"
#include "store/items/store_provider.h"

namespace ombrelin {
namespace {

constexpr int kProgressLogLevel = 3;
constexpr int kDataLogLevel = 10;

/// The item results that are not spelt out by a store function.
constexpr SyncItemResult kFailed = 0;
constexpr SyncItemResult kCreated = 1;
constexpr SyncItemResult kExists = 2;
constexpr SyncItemResult kUnsupported = 3;
constexpr SyncItemResult kUnchanged = 4;
constexpr SyncItemResult kServerWins = 7;

void SaveList(FOLDERITEMLISTTYPE& list, const DeviceIdentity& device, std::string_view folder) {
  if (!list.SaveToDiskFolder(device, folder)) DebugLog("TQ-EXXXX: Could not save the save set of %s\n", folder);
}

/// The status of a chunked item that could not be put together.
std::string_view ChunkFailureStatus(ChunkMerge outcome) { return outcome == ChunkMerge::TooLarge ? "413" : "424"; }

std::string NodeXml(XmlNode node) {
  XmlWriter xml(XmlReader::Store);
  node.WriteTo(xml);
  return xml.Finish();
}

/// The text of an item's `Data`; a SIF document that came as elements rather than as text is taken as it stands.
std::string DataText(XmlNode data) {
  if (!data.FirstChild()) return data.Text();
  std::string text;
  for (const XmlNode child : data.Children()) text += NodeXml(child);
  return text;
}

/// The `Meta` `Type` and `Format` of a command, which hold for its items, or else each item's own.
struct ItemMeta {
  std::string Type;
  std::string Format;
};

ItemMeta MetaOf(XmlNode command, XmlNode item) {
  ItemMeta meta{GetMetaTypeValue(command), GetMetaFormatValue(command)};
  if (meta.Type.empty()) meta.Type = GetMetaTypeValue(item);
  if (meta.Format.empty()) meta.Format = GetMetaFormatValue(item);
  return meta;
}

/// The item's data, decoded when it came as base64; nothing when that does not decode.
std::optional<std::string> ItemData(XmlNode item, const ItemMeta& meta) {
  std::string data = DataText(item.Child("Data"));
  if (!EqualsNoCase(meta.Format, "b64")) return data;
  return FromBase64(data);
}

/// vCalendar and iCalendar are read alike: both may carry events and tasks.
bool IsCalendarText(SyncDataType type) { return type == SyncDataType::VCalendar || type == SyncDataType::ICalendar; }

void AppendItemStatus(ClientSync& sync, std::string_view command, std::string_view cmd_id, std::string_view client_id,
                      std::string_view code) {
  if (code.empty()) return;
  StatusCommand status(sync.Header, command, cmd_id);
  if (!client_id.empty()) status.Element("SourceRef", client_id);
  status.Element("Data", code);
  AppendCommand(sync.Response, sync.Header, status);
}

void AppendUnauthorisedStatus(ClientSync& sync, std::string_view command, std::string_view cmd_id,
                              SyncMLAuth authentication) {
  StatusCommand status(sync.Header, command, cmd_id);
  if (authentication == SyncMLAuth::Missing) {
    DebugLog("Authentication Credentials MISSING for Sync <%s> command\n", command);
    const XmlNode header = sync.SyncBody.Parent().Child("SyncHdr");
    status.Element("TargetRef", GetTargetURI(header)).Element("SourceRef", GetSourceURI(header));
    AppendChallengeOnce(sync.Session, status);
    status.Element("Data", "407");
  } else {
    DebugLog("Authentication Credentials INVALID for Sync <%s> command\n", command);
    status.Element("Data", "401");
  }
  AppendCommand(sync.Response, sync.Header, status);
}

/// Records that the client holds the item under its id, and that the client must be told of the pair.
void ProcessItemAdd(ClientSync& sync, FOLDERITEMLISTTYPE& list, std::string_view client_id, const StoredItem& stored) {
  if (!list.Update(stored.ServerID, client_id, stored.ModifiedDate)) {
    list.Add({.ID = stored.ServerID,
              .ClientID = std::string(client_id),
              .ModifiedDate = stored.ModifiedDate,
              .State = SyncItemState::OnDevice});
  }
  sync.MapItems.emplace_back(client_id, stored.ServerID);
}

/// The store of a class, which notes the items that the client changed so that they are not sent back.
void NoteClientChange(ClientSync& sync, SyncMessageClass message_class, std::string_view server_id) {
  const SyncStoreIndex index = SyncMLServer_GetDataStoreIndex(message_class);
  if (index == SyncStoreIndex::None || server_id.empty()) return;
  sync.Session.Store(index).ClientChanged.emplace(server_id);
}

/// A calendar text that holds a task is stored as one, in the mailbox's "/Tasks". True when the item is a task.
bool TakeAsTask(ClientSync& sync, std::string_view data, std::unique_ptr<StoreFolder>& tasks) {
  if (IsTasksDataStore(sync.Target)) {
    sync.Session.SetDataStore_TaskSyncStatus(sync.Target, sync.Source, true);
    return true;
  }
  if (!ContainsNoCase(data, "BEGIN:VTODO")) return false;
  sync.Session.SetDataStore_TaskSyncStatus(sync.Target, sync.Source, true);
  if (const auto record = DeviceDataMgr().GetOrCreate(sync.Session.Device())) record->SetCalendarIsTasksDatastore(true);
  if (!tasks) tasks = GetStoreIndex(sync.Session.Device(), "/Tasks", SyncMessageClass::Tasks);
  return true;
}

/// The open folder when it is the one that the class belongs to; null, so that the class's own folder is used,
/// otherwise.
StoreFolder* FolderFor(const ClientSync& sync, SyncMessageClass message_class, StoreFolder* tasks) {
  if (message_class == SyncMessageClass::Tasks && tasks) return tasks;
  return SyncMLServer_GetStoreFolderName(message_class) == sync.FolderName ? sync.Folder : nullptr;
}

/// The data type of a command: the first type that it or one of its items gives.
SyncDataType CommandDataType(XmlNode command, std::string_view replace_log) {
  for (const XmlNode item : command.Children("Item")) {
    const std::string type = MetaOf(command, item).Type;
    if (type.empty()) continue;
    DebugLogByLevel(kProgressLogLevel, replace_log, type);
    return GetDataTypeFromMIMEType(type);
  }
  return SyncDataType::Unsupported;
}

SyncItemResult AddItem(ClientSync& sync, XmlNode command, XmlNode item, SyncDataType type,
                       std::unique_ptr<StoreFolder>& tasks, std::string& client_id) {
  client_id = GetSourceURI(item);
  const auto data = ItemData(item, MetaOf(command, item));
  SyncClassAndFolder target = SyncMLServer_GetClassAndFolderName(type);
  if (!data || target.MessageClass == SyncMessageClass::None) return kFailed;
  if (IsCalendarText(type) && TakeAsTask(sync, *data, tasks)) target = {SyncMessageClass::Tasks, "/Tasks"};

  const bool in_tasks = target.MessageClass == SyncMessageClass::Tasks && sync.Index == SyncStoreIndex::Calendar;
  FOLDERITEMLISTTYPE& list = in_tasks ? sync.Tasks() : sync.StoreList;
  // A second Add of one client id in a sync finds it in the list, before the store's engine knows it. Either way the
  // client holds the item, and a slow sync does not send it back.
  if (const FOLDERSYNCITEMTYPE* known = GetClientItem(list, client_id)) {
    NoteClientChange(sync, target.MessageClass, GetSyncItemID(*known));
    return kExists;
  }
  const StoredItem stored = SyncMLServer_AddStoreItem(sync.Session, target.MessageClass, client_id, *data,
                                                      FolderFor(sync, target.MessageClass, tasks.get()));
  if (stored.Result == kCreated) {
    ProcessItemAdd(sync, list, client_id, stored);
    NoteClientChange(sync, target.MessageClass, stored.ServerID);
  }
  return stored.Result;
}

/// Whether the client's change of a calendar item is older than what the server sent last: 4 for the same anchor, 7
/// for an older one, 0 to go on.
SyncItemResult CalendarConflict(const ClientSync& sync) {
  const auto record = DeviceDataMgr().GetSyncMLDeviceDataPack(sync.Session.Device());
  const std::int64_t client_next =
      GetSyncAnchorValue(sync.Session.GetDataStore_ClientNextSyncAnchor(sync.Source).value_or(""));
  const std::int64_t server_last =
      GetSyncAnchorValue(record ? record->GetServerLastSync(SyncStoreIndex::Calendar) : std::string());
  if (client_next == server_last) return kUnchanged;
  return client_next < server_last ? kServerWins : kFailed;
}

/// The stamp that the device's list gave an entry when this sync began. A sync that lists the folder brings the list
/// up to date before the server's changes are sent, and its engine keeps the list as it was.
std::optional<std::uint32_t> StampAtLastSync(const ClientSync& sync, SyncMessageClass message_class,
                                             const FOLDERITEMLISTTYPE& list, std::string_view id) {
  const SyncStoreIndex index = SyncMLServer_GetDataStoreIndex(message_class);
  const FOLDERITEMLISTTYPE* known = &list;
  if (index != SyncStoreIndex::None && sync.Session.Store(index).Engine.IsLoaded()) {
    known = &sync.Session.Store(index).Engine.Saved;
  }
  const FOLDERSYNCITEMTYPE* entry = known->GetEntryByServerItemId(id);
  return entry ? std::optional(entry->ModifiedDate) : std::nullopt;
}

/// The entry of an item that the device changed takes the item's new stamp, as it holds what the server holds. Where
/// the device's text was one moved instance of a series whose entry had an older stamp at its last sync, the rest of
/// the series changed elsewhere meanwhile: the entry keeps that older stamp, so that the next sync sends it.
void TakeStamp(ClientSync& sync, SyncMessageClass message_class, FOLDERITEMLISTTYPE& list, std::string_view id,
               std::string_view client_id, const StoredItem& stored) {
  const auto last = stored.PartOf ? StampAtLastSync(sync, message_class, list, id) : std::nullopt;
  if (last && *last != *stored.PartOf) {
    list.Update(id, client_id, *last);
    sync.SeriesLeftBehind = true;
  } else {
    list.Update(id, client_id, stored.ModifiedDate);
  }
}

/// The other entries of a series that the device changed one item of, a moved instance or the series itself, take the
/// stamp as that item does: their texts are as the device holds them, and are not sent back.
void KeepSiblingsCurrent(ClientSync& sync, SyncMessageClass message_class, FOLDERITEMLISTTYPE& list,
                         std::string_view changed, const StoredItem& stored) {
  const std::string_view item_id = SplitEntryId(changed).ItemId;
  std::vector<std::string> siblings;
  for (auto entry = list.Items().lower_bound(item_id); entry != list.Items().end(); ++entry) {
    if (SplitEntryId(entry->first).ItemId != item_id) break;
    if (entry->first != changed) siblings.push_back(entry->first);
  }
  for (const std::string& id : siblings) TakeStamp(sync, message_class, list, id, {}, stored);
}

/// The entry that named the client's item before its Replace made a new one (a series that another protocol deleted,
/// an instance that it no longer moves): neither kept in the list nor sent to the client as a Delete, since the
/// client's item is now the new one. The list has lost it already when the folder's listing no longer held it.
void ForgetReplacedEntry(ClientSync& sync, FOLDERITEMLISTTYPE& list, SyncMessageClass message_class,
                         std::string_view client_id, std::string_view listed, std::string_view made) {
  std::string old(listed);
  if (old.empty()) {
    if (const FOLDERSYNCITEMTYPE* known = GetSessionClientItem(sync.Session, message_class, client_id)) {
      old = GetSyncItemID(*known);
    }
  }
  if (old.empty() || old == made) return;
  list.Remove(old);
  NoteClientChange(sync, message_class, old);
}

SyncItemResult ReplaceItem(ClientSync& sync, XmlNode command, XmlNode item, SyncDataType type,
                           std::unique_ptr<StoreFolder>& tasks, std::string& client_id) {
  client_id = GetSourceURI(item);
  const auto data = ItemData(item, MetaOf(command, item));
  if (data) DebugLogByLevel(kDataLogLevel, "Item Data: %s\n", *data);
  if (type == SyncDataType::Unsupported) {
    DebugMessage("Item Data Type not supported. Replace operation aborted!\n");
    return kUnsupported;
  }
  if (type == SyncDataType::XCard || type == SyncDataType::XCal) {
    DebugMessage("Invalid Data Type specifed in the item <Meta> node. Replace operation aborted!\n");
  }
  SyncClassAndFolder target = SyncMLServer_GetClassAndFolderName(type);
  if (!data || target.MessageClass == SyncMessageClass::None) return kFailed;
  const bool is_task = (IsCalendarText(type) && TakeAsTask(sync, *data, tasks)) || type == SyncDataType::SifTask;
  if (is_task && type != SyncDataType::SifTask) target = {SyncMessageClass::Tasks, "/Tasks"};

  const bool in_tasks = is_task && sync.Index == SyncStoreIndex::Calendar;
  FOLDERITEMLISTTYPE& list = in_tasks ? sync.Tasks() : sync.StoreList;
  std::string server_id;
  if (const FOLDERSYNCITEMTYPE* entry = GetClientItem(list, client_id)) {
    server_id = GetSyncItemID(*entry);
    const bool calendar = IsCalendarText(type) || type == SyncDataType::SifEvent || type == SyncDataType::SifTask;
    if (const SyncItemResult conflict = calendar ? CalendarConflict(sync) : kFailed; conflict != kFailed) {
      return conflict;
    }
  } else {
    // The client's id names no item of this device: a new item is made, and nothing of another is touched.
    DebugLog("Unable to replace %s item on the server. Item ID (%s) does not exist!\n",
             is_task ? "Task" : "Appointment", client_id);
  }

  StoreFolder* folder = FolderFor(sync, target.MessageClass, tasks.get());
  std::unique_ptr<StoreFolder> opened;
  if (!folder) {
    opened = GetStoreIndex(sync.Session.Device(), target.Folder, target.MessageClass);
    folder = opened.get();
  }
  if (!folder) return kFailed;
  const StoredItem stored =
      SyncMLServer_UpdateStoreItem(sync.Session.Device(), type, *folder, server_id, *data, is_task, tasks.get());
  if (opened) SaveAndDiscardStoreIndex(opened);
  if (stored.Result == kCreated) {
    DebugLog("Created new %s item on the server for the item with ID: %s\n", is_task ? "Task" : "Appointment",
             client_id);
    ForgetReplacedEntry(sync, list, target.MessageClass, client_id, server_id, stored.ServerID);
    ProcessItemAdd(sync, list, client_id, stored);
  } else if (stored.Result == kExists) {
    // The save set takes the item's new stamp, so that the client's own change is not sent back to it next time.
    const std::string changed = stored.ServerID.empty() ? server_id : stored.ServerID;
    TakeStamp(sync, target.MessageClass, list, changed, client_id, stored);
    KeepSiblingsCurrent(sync, target.MessageClass, list, changed, stored);
  }
  if (stored.Result == kCreated || stored.Result == kExists) {
    NoteClientChange(sync, target.MessageClass, stored.ServerID.empty() ? server_id : stored.ServerID);
  }
  return stored.Result;
}

using ItemProcessor = SyncItemResult (*)(ClientSync&, XmlNode, XmlNode, SyncDataType, std::unique_ptr<StoreFolder>&,
                                         std::string&);

/// What differs between the processing of `Add` and of `Replace`.
struct CommandKind {
  std::string_view Name;
  std::string_view TypeLog;
  ItemProcessor Process;
};

constexpr CommandKind kAdd{"Add", "Meta Data Type specified: %s\n", AddItem};
constexpr CommandKind kReplace{"Replace", "Meta Data Type for item specified as: %s\n", ReplaceItem};

/// The items of one `Add` or `Replace`. The last item's result.
SyncItemResult ProcessItemsNode(ClientSync& sync, const CommandKind& kind, XmlNode command, bool status_wanted,
                                std::string_view cmd_id) {
  if (DebugLogIsOn() && DebugLoggingLevel() >= kProgressLogLevel) {
    DebugLog("START Processing Sync <%s> node: %s\n", kind.Name, NodeXml(command));
  }
  const SyncDataType type = CommandDataType(command, kind.TypeLog);
  std::unique_ptr<StoreFolder> tasks;
  SyncItemResult result = kFailed;
  for (const XmlNode item : command.Children("Item")) {
    std::string client_id;
    result = kind.Process(sync, command, item, type, tasks, client_id);
    if (status_wanted) AppendItemStatus(sync, kind.Name, cmd_id, client_id, SyncItemStatus(kind.Name, result));
  }
  SaveAndDiscardStoreIndex(tasks);
  DebugLogByLevel(kProgressLogLevel, "FINISH Processing Sync <%s> node.\n", kind.Name);
  return result;
}

SyncItemResult ProcessSyncAddNode(ClientSync& sync, XmlNode command, bool status_wanted, std::string_view cmd_id) {
  return Reported([&] { return ProcessItemsNode(sync, kAdd, command, status_wanted, cmd_id); });
}

SyncItemResult ProcessSyncReplaceNode(ClientSync& sync, XmlNode command, bool status_wanted, std::string_view cmd_id) {
  return Reported([&] { return ProcessItemsNode(sync, kReplace, command, status_wanted, cmd_id); });
}

/// Forgets an item that the client deleted. False for an empty id.
bool ProcessItemRemove(FOLDERITEMLISTTYPE& list, std::string_view server_id) {
  return !server_id.empty() && list.Remove(server_id);
}

void AppendServerMap(ClientSync& sync) {
  XmlWriter map = StartCommand(sync.Header, "Map");
  map.Open("Target").Element("LocURI", sync.Source).Close();
  map.Open("Source").Element("LocURI", sync.Target).Close();
  for (const auto& [client_id, server_id] : sync.MapItems) {
    const auto item = map.Nest("MapItem");
    map.Open("Target").Element("LocURI", client_id).Close();
    map.Open("Source").Element("LocURI", server_id).Close();
  }
  AppendCommand(sync.Response, sync.Header, map);
  sync.MapItems.clear();
}

void AppendNextMessageAlert(ClientSync& sync) {
  DebugMessageByLevel(kProgressLogLevel, "Request for 'MoreData'\n");
  const XmlNode header = sync.SyncBody.Parent().Child("SyncHdr");
  XmlWriter alert = StartCommand(sync.Header, "Alert");
  alert.Element("Data", 222);
  {
    const auto item = alert.Nest("Item");
    alert.Open("Target").Element("LocURI", GetSourceURI(header)).Close();
    alert.Open("Source").Element("LocURI", GetTargetURI(header)).Close();
  }
  AppendCommand(sync.Response, sync.Header, alert);
}

/// One chunk that is not the last: buffered, and answered with 213.
/// Joins the command's item to the chunks buffered before it. Nothing, with the failure answered, when the item grew
/// too large or its size was wrong.
std::optional<ChunkMerge> MergeBuffered(ClientSync& sync, const CommandKind& kind, XmlNode command, bool status_wanted,
                                        std::string_view cmd_id, std::optional<XmlDocument>& merged) {
  CLIENTSESSION& session = sync.Session;
  const ChunkMerge outcome =
      session.ChunkBufferActive ? MergeChunkData(session, command, merged) : ChunkMerge::OtherItem;
  if (outcome != ChunkMerge::TooLarge && outcome != ChunkMerge::SizeMismatch) return outcome;
  if (status_wanted)
    AppendItemStatus(sync, kind.Name, cmd_id, GetSourceURI(command.Child("Item")), ChunkFailureStatus(outcome));
  session.ClientChunkPending = false;
  return std::nullopt;
}

void BufferChunk(ClientSync& sync, const CommandKind& kind, XmlNode command, bool status_wanted,
                 std::string_view cmd_id) {
  CLIENTSESSION& session = sync.Session;
  if (kind.Name == "Replace") DebugMessageByLevel(kProgressLogLevel, "Chunk has more data to follow.\n");
  std::optional<XmlDocument> merged;
  const auto outcome = MergeBuffered(sync, kind, command, status_wanted, cmd_id, merged);
  if (!outcome) return;
  // The first chunk of an item, or of another item than the one buffered, which the client gave up.
  if (*outcome == ChunkMerge::OtherItem) AddChunkData(session, command);
  session.ChunkBufferActive = true;
  if (status_wanted) AppendItemStatus(sync, kind.Name, cmd_id, {}, "213");
  session.ClientChunkPending = true;
}

/// A whole item, or the last chunk of one.
void ProcessWholeItem(ClientSync& sync, const CommandKind& kind, XmlNode command, bool status_wanted,
                      std::string_view cmd_id) {
  CLIENTSESSION& session = sync.Session;
  std::optional<XmlDocument> merged;
  const auto outcome = MergeBuffered(sync, kind, command, status_wanted, cmd_id, merged);
  if (!outcome) return;
  const XmlNode whole = merged ? merged->Root() : command;
  if (kind.Name == kAdd.Name) {
    ProcessSyncAddNode(sync, whole, status_wanted, cmd_id);
  } else {
    ProcessSyncReplaceNode(sync, whole, status_wanted, cmd_id);
  }
  if (merged) {
    session.ChunkBuffer.reset();
    session.ChunkBufferActive = false;
  }
  // An item sent whole while another is being chunked leaves that one waiting for its next chunk.
  session.ClientChunkPending = session.ChunkBufferActive;
}

bool ProcessCommands(ClientSync& sync, const CommandKind& kind) {
  const std::vector<XmlNode> found = sync.SyncNode.Children(kind.Name);
  if (found.empty()) return false;
  DebugLogByLevel(kProgressLogLevel, "START processing <%s> node(s)...\n", kind.Name);
  for (const XmlNode command : found) {
    const bool status_wanted = !command.Child("NoResp");
    const std::string cmd_id = ChildString(command, "CmdID");
    const SyncMLAuth authentication = CommandAuthentication(sync);
    if (authentication != SyncMLAuth::Authenticated) {
      if (status_wanted) AppendUnauthorisedStatus(sync, kind.Name, cmd_id, authentication);
      continue;
    }
    DebugLogByLevel(kProgressLogLevel, "Authentication Credentials VALID for Sync <%s> command\n", kind.Name);
    if (HasDescendant(command, "MoreData")) {
      BufferChunk(sync, kind, command, status_wanted, cmd_id);
    } else {
      ProcessWholeItem(sync, kind, command, status_wanted, cmd_id);
    }
  }
  if (!sync.MapItems.empty()) AppendServerMap(sync);
  if (sync.Session.ClientChunkPending) AppendNextMessageAlert(sync);
  DebugLogByLevel(kProgressLogLevel, "FINISH processing <%s> node(s).\n", kind.Name);
  return true;
}

bool ProcessDeletes(ClientSync& sync);

}  // namespace

FOLDERITEMLISTTYPE& ClientSync::Tasks() {
  if (TasksListReady) return TasksList;
  TasksListReady = true;
  const DeviceIdentity device = Session.Device();
  if (TasksList.LoadFromSaveSet(device, "/Tasks") == SaveSetLoad::Missing) {
    static_cast<void>(
        TasksList.GetFromStore(device.Postoffice, device.Mailbox, "/Tasks", StoreKind::Tasks, ItemBodies::Load));
  }
  return TasksList;
}

SyncMLAuth AuthenticateInnerCred(const CLIENTSESSION& session, const MESSAGECOMMANDPACK& command, XmlNode cred) {
  MESSAGECOMMANDPACK check = command;
  const SyncMLAuth result = AuthenticateCred(cred, check);
  if (result != SyncMLAuth::Authenticated) return result;
  const bool same_mailbox = session.AuthResult == SyncMLAuth::Authenticated &&
                            EqualsNoCase(check.Mailbox, session.Mailbox) &&
                            EqualsNoCase(check.Postoffice, session.Postoffice);
  return same_mailbox ? SyncMLAuth::Authenticated : SyncMLAuth::Invalid;
}

SyncMLAuth CommandAuthentication(const ClientSync& sync) {
  if (const XmlNode cred = sync.SyncBody.Child("Cred")) return AuthenticateInnerCred(sync.Session, sync.Command, cred);
  return sync.Authentication;
}

bool ProcessSyncNodes_Add(ClientSync& sync) {
  return Reported([&] { return ProcessCommands(sync, kAdd); });
}

bool ProcessSyncNodes_Replace(ClientSync& sync) {
  return Reported([&] { return ProcessCommands(sync, kReplace); });
}

bool ProcessSyncNodes_Delete(ClientSync& sync) {
  return Reported([&] { return ProcessDeletes(sync); });
}

namespace {

bool ProcessDeletes(ClientSync& sync) {
  const std::vector<XmlNode> found = sync.SyncNode.Children("Delete");
  if (found.empty()) return false;
  DebugMessageByLevel(kProgressLogLevel, "START processing <Delete> node(s)...\n");
  const auto record = DeviceDataMgr().GetOrCreate(sync.Session.Device());
  // Deletions find their items through the save sets, which must know what this message added.
  SaveList(sync.StoreList, sync.Session.Device(), sync.FolderName);
  if (sync.TasksListReady) SaveList(sync.TasksList, sync.Session.Device(), "/Tasks");
  for (const XmlNode command : found) {
    const bool status_wanted = !command.Child("NoResp");
    const std::string cmd_id = ChildString(command, "CmdID");
    const SyncMLAuth authentication = CommandAuthentication(sync);
    if (authentication != SyncMLAuth::Authenticated) {
      if (status_wanted) AppendUnauthorisedStatus(sync, "Delete", cmd_id, authentication);
      continue;
    }
    DebugLogByLevel(kProgressLogLevel, "Authentication Credentials VALID for Sync <Delete> command\n");
    for (const XmlNode item : command.Children("Item")) {
      const std::string client_id = GetSourceURI(item);
      FOLDERITEMLISTTYPE* list = &sync.StoreList;
      const FOLDERSYNCITEMTYPE* entry = GetClientItem(*list, client_id);
      if (!entry && sync.Index == SyncStoreIndex::Calendar) {
        list = &sync.Tasks();
        entry = GetClientItem(*list, client_id);
      }
      const SyncItemResult result = SyncMLServer_DeleteStoreItem(sync.Session, sync.Target, client_id, sync.Folder);
      if (result == kCreated && entry) {
        const std::string server_id = GetSyncItemID(*entry);
        NoteClientChange(sync, list == &sync.StoreList ? sync.MessageClass : SyncMessageClass::Tasks, server_id);
        ProcessItemRemove(*list, server_id);
      }
      if (record && (sync.Index == SyncStoreIndex::Contacts || sync.Index == SyncStoreIndex::Calendar)) {
        record->SetSource(sync.Index, sync.Source);
        record->SetTarget(sync.Index, sync.Target);
      }
      if (status_wanted) AppendItemStatus(sync, "Delete", cmd_id, client_id, SyncItemStatus("Delete", result));
    }
  }
  DebugMessageByLevel(kProgressLogLevel, "FINISH processing <Delete> node(s).\n");
  return true;
}

}  // namespace

}  // namespace ombrelin
