#include "protocols/activesync/collections/client_changes.h"

#include <algorithm>
#include <array>

#include "foundation/errors.h"
#include "foundation/strings.h"
#include "protocols/activesync/collections/collection_sync_data.h"
#include "protocols/activesync/collections/collection_work.h"
#include "protocols/activesync/device/device_cache.h"
#include "protocols/activesync/items/item_conversion.h"
#include "protocols/activesync/protocol_versions.h"
#include "protocols/activesync/response.h"
#include "protocols/activesync/server_ids.h"
#include "store/folders/folder_names.h"
#include "store/index/copy_items.h"
#include "store/index/index_rows.h"
#include "store/index/item_kind.h"

namespace ombrelin {
namespace {

constexpr std::array<std::string_view, 3> kDiscreteProperties = {"Read", "Categories", "Flag"};
constexpr std::string_view kDeletedItems = "/Deleted Items";
constexpr int kStatusConversionError = 6;

// What one command works with.
struct CommandContext {
  CollectionSyncData& Collection;
  STOREINDEXTYPE& Index;
  AS_Writer& Responses;
  const CollectionRequest& Request;

  SYNC_Engine& Engine() const { return Collection.Work->Engine; }
  HTTP_Debug& Dump() const { return Collection.Response.Request.Debug; }
  std::string_view DeviceType() const { return Collection.Response.Request.Line.DeviceType; }
  // Only contacts and appointments have elements that a device may leave out of every Change, and only from 12.0 on:
  // a 2.5 device sends its items whole.
  ItemWriter Writer() const {
    const bool ghosts = (Index.MessageClass == StoreKind::Contacts || Index.MessageClass == StoreKind::Calendar) &&
                        CapabilityIsSupported(Collection.Response.Request, AS_Capability::SupportedElements);
    return {DeviceType(), ghosts && Request.HasSupported ? &Request.Supported : nullptr};
  }
};

UpdateMode GetUpdateMode(XmlNode properties) {
  const std::vector<XmlNode> children = properties.Children();
  const bool discrete = children.size() <= kDiscreteProperties.size() &&
                        std::cmp_equal(GetDiscreteUpdatePropCount(properties), children.size());
  return discrete ? UpdateMode::Discrete : UpdateMode::Full;
}

// Text messages and notes may stand in a mail folder.
StoreKind KindOfCommand(XmlNode command, StoreKind folder_kind) {
  if (EqualsNoCase(command.ChildText("Class").value_or(""), kSmsItemClass)) return StoreKind::Sms;
  if (ContainsNoCase(command.Child("ApplicationData").ChildText("MessageClass").value_or(""), "Sticky")) {
    return StoreKind::Notes;
  }
  return folder_kind;
}

FOLDERSYNCITEMTYPE OnDevice(const IndexItem& item) {
  FOLDERSYNCITEMTYPE entry = DescribeStoreItem(item, item.Kind());
  entry.State = SyncItemState::OnDevice;
  return entry;
}

// Writes the item's row to its file. False, with a note, when it could not.
bool CommitItem(CommandContext& context, IndexItem& item) {
  item.SetNodeText("TQ_STATUS", "1");
  if (StoreIndex_CommitItem(item)) return true;
  context.Dump().WriteDebugText("StoreIndex_CommitItem: Something went wrong committing an item to the store");
  return false;
}

void ForgetChange(SYNC_Engine& engine, std::string_view id) {
  for (FOLDERITEMLISTTYPE* list :
       {&engine.Additions, &engine.Deletions, &engine.SoftDeletions, &engine.Modifications}) {
    list->Remove(id);
  }
}

// The id that the item of this Add was given before it was made (see `PlanClientAdds`), and that an earlier attempt
// may have made it under already; nothing for an Add without a ClientId.
std::optional<std::string> KnownAdd(CommandContext& context, std::string_view client_id) {
  const auto& added = context.Collection.Work->AddedByClientId;
  const auto known = client_id.empty() ? added.end() : added.find(client_id);
  return known == added.end() ? std::nullopt : std::optional(known->second);
}

void ProcessAdd(CommandContext& context, XmlNode command, StoreKind kind) {
  const std::string client_id = command.ChildText("ClientId").value_or("");
  const std::optional<std::string> known = KnownAdd(context, client_id);
  std::optional<IndexItem> item = known ? context.Index.SortedIndex.SelectNodeByMessageID(*known) : std::nullopt;
  const bool is_new = !item;
  if (is_new) item = StoreIndex_CreateItem(context.Index, known.value_or(GetItemIdByClass(kind)), IfRowExists::Fail);
  // The device must hear that its item was not taken, or it would wait for the id for ever.
  if (!item) {
    const auto add = context.Responses.Nest("Add");
    AS_WriteProp(context.Responses, "ClientId", client_id);
    context.Responses.Status(SyncStatus::ServerError);
    return;
  }

  const std::string id = item->Id();
  int status = static_cast<int>(SyncStatus::Success);
  const auto update = AS_SetItemProperties(context.Index, *item, command.Child("ApplicationData"), UpdateMode::Discrete,
                                           context.Writer());
  if (!update) {
    status = kStatusConversionError;
  } else if (!CommitItem(context, *item)) {
    status = static_cast<int>(SyncStatus::ServerError);
  }

  if (status == static_cast<int>(SyncStatus::Success)) {
    context.Engine().AddToCacheMap(OnDevice(*item));
    // An earlier attempt's item may be among the changes to send; this answer gives the device its id instead.
    ForgetChange(context.Engine(), id);
    context.Collection.Work->NoteSavedEntry(id);
    context.Collection.Changes.Added.append(id).append("\r\n");
  } else if (is_new) {
    item->RemoveFromIndex();
  }

  const auto add = context.Responses.Nest("Add");
  AS_WriteProp(context.Responses, "ClientId", client_id);
  if (status == static_cast<int>(SyncStatus::Success))
    AS_WriteProp(context.Responses, "ServerId", ItemId_Filter_Send(id));
  context.Responses.Status(status);
}

// A deleted item goes to the mailbox's deleted items, unless it is there already.
bool MoveToDeletedItems(CommandContext& context, std::string_view id, StoreKind kind) {
  const SyncFolder& folder = *context.Collection.Folder;
  StoreCopyData copy{.Postoffice = folder.Postoffice,
                     .Mailbox = folder.Mailbox,
                     .SourceFolder = folder.Folder,
                     .DestFolder = std::string(kDeletedItems),
                     .Operation = CopyOperation::Move,
                     .PreserveItemIdsForMoves = false};
  copy.AddItem(id, kind);
  const CopyResult result = Direct_StoreIndex_CopyItems_FromExisting(copy, context.Index);
  return result != CopyResult::Incomplete && copy.Transactions.front().Succeeded;
}

void ProcessDelete(CommandContext& context, XmlNode command, StoreKind kind) {
  const std::string sent = command.ChildText("ServerId").value_or("");
  const std::optional<std::string> id = ItemId_Filter_Recv(sent);
  const bool known = id && context.Index.SortedIndex.HasMessageID(*id);
  bool deleted = false;
  if (known) {
    StoreIndex_MarkAsDirty(context.Index);
    const bool as_move =
        context.Request.DeletesAsMoves && !RelativeFolderMatches(context.Collection.Folder->Folder, kDeletedItems);
    deleted = as_move ? MoveToDeletedItems(context, *id, kind) : StoreIndex_DeleteItem(context.Index, *id);
  }
  // An item that is still there stays on the device's list, for the device to try again.
  if (id && (deleted || !known)) {
    if (context.Engine().Saved.Remove(*id)) context.Collection.Work->NoteSavedChange();
    ForgetChange(context.Engine(), *id);
    context.Collection.Changes.Deleted.insert(*id);
  }

  // Only a refusal is answered: a device reads any Delete in the answer as one, and sends it again.
  if (deleted) return;
  const auto element = context.Responses.Nest("Delete");
  AS_WriteProp(context.Responses, "ServerId", sent);
  context.Responses.Status(known ? SyncStatus::ServerError : SyncStatus::ObjectNotFound);
}

SyncStatus ChangeItem(CommandContext& context, IndexItem& item, XmlNode data, UpdateMode mode, std::string_view id) {
  // A Change names the whole item, apart from what the device does not hold; an appointment keeps its UID.
  const StoreKind kind = context.Index.MessageClass;
  const bool whole = mode == UpdateMode::Full;
  const UpdateMode writer_mode = kind == StoreKind::Contacts || kind == StoreKind::Tasks ? mode
                                 : kind == StoreKind::Calendar ? (whole ? UpdateMode::FullKeepUid : UpdateMode::KeepUid)
                                                               : UpdateMode::Discrete;
  const auto update = AS_SetItemProperties(context.Index, item, data, writer_mode, context.Writer());
  if (!update) return static_cast<SyncStatus>(kStatusConversionError);
  // The item is there, and the device is to try again: "not found" would have it drop the item.
  if (!CommitItem(context, item)) {
    context.Dump().WriteDebugText("Status: StoreIndex_CommitItem failed. Returning AS_STATUS_SERVER_ERROR");
    return SyncStatus::ServerError;
  }
  if (!update->FlagChange.empty()) context.Collection.Changes.FlagChanges[update->FlagChange].append(id).append("\r\n");
  if (context.Engine().Saved.Update(id, {}, OnDevice(item).ModifiedDate)) context.Collection.Work->NoteSavedEntry(id);
  return SyncStatus::Success;
}

void ProcessChange(CommandContext& context, XmlNode command) {
  const std::string sent = command.ChildText("ServerId").value_or("");
  const std::optional<std::string> id = ItemId_Filter_Recv(sent);
  const XmlNode data = command.Child("ApplicationData");
  const UpdateMode mode = GetUpdateMode(data);

  std::optional<IndexItem> item = id ? context.Index.SortedIndex.SelectNodeByMessageID(*id) : std::nullopt;
  SyncStatus status = SyncStatus::ObjectNotFound;
  if (item) {
    status = ChangeItem(context, *item, data, mode, *id);
  } else if (mode == UpdateMode::Discrete && IsMailKind(context.Index.MessageClass) &&
             EqualsNoCase(context.DeviceType(), "WindowsOutlook15")) {
    context.Dump().WriteDebugText(
        "Status: StoreIndex_GetItemByMessageID failed. Object not found. Silently succeeding due to possible Outlook "
        "MoveItems bug.");
    status = SyncStatus::Success;
  } else {
    context.Dump().WriteDebugParam_String(
        "Status: StoreIndex_GetItemByMessageID failed. Returning AS_STATUS_OBJECT_NOT_FOUND for ", sent);
  }

  if (id && context.Collection.Changes.Deleted.contains(*id)) return;
  // The server changed it too. The device's values stand, and the server's change follows with them.
  if (id && context.Engine().Modifications.ServerItemIdExists(*id)) status = SyncStatus::Conflict;
  const auto element = context.Responses.Nest("Change");
  AS_WriteProp(context.Responses, "ServerId", sent);
  context.Responses.Status(status);
}

void ProcessFetch(CommandContext& context, XmlNode command) {
  const std::string sent = command.ChildText("ServerId").value_or("");
  const std::optional<std::string> id = ItemId_Filter_Recv(sent);
  const DeviceOptions& options = context.Request.Options;
  const SyncFolder& folder = *context.Collection.Folder;
  std::optional<AS_ItemData> data;
  if (id) {
    data = AS_GetItemAsString(context.Index, *id,
                              {.Request = context.Collection.Response.Request,
                               .Options = options,
                               .Mode = FetchMode::Untruncated,
                               .Response = &context.Collection.Response,
                               .ReferenceFolder = folder.IsShared() ? std::string_view(folder.FolderId) : ""});
  }

  const auto element = context.Responses.Nest("Fetch");
  AS_WriteProp(context.Responses, "Class", data ? data->Class : "");
  AS_WriteProp(context.Responses, "ServerId", sent);
  if (data) {
    context.Responses.Status(SyncStatus::Success);
    context.Responses.Open("ApplicationData").Append(data->Xml).Close();
  } else {
    context.Responses.Status(SyncStatus::ObjectNotFound);
  }
}

}  // namespace

int GetDiscreteUpdatePropCount(XmlNode properties) {
  return static_cast<int>(std::ranges::count_if(
      kDiscreteProperties, [&](std::string_view name) { return static_cast<bool>(properties.Child(name)); }));
}

std::map<std::string, std::string, std::less<>> PlanClientAdds(
    const std::map<std::string, std::string, std::less<>>& known, StoreKind folder_kind, XmlNode commands) {
  std::map<std::string, std::string, std::less<>> planned;
  for (const XmlNode command : commands.Children()) {
    const std::string client_id = command.ChildText("ClientId").value_or("");
    if (!EqualsNoCase(command.Name(), "Add") || client_id.empty()) continue;
    const auto found = known.find(client_id);
    planned[client_id] = found != known.end() ? found->second : GetItemIdByClass(KindOfCommand(command, folder_kind));
  }
  return planned;
}

bool Cmd_Sync_ProcessClientChanges(AS_Writer& responses, CollectionSyncData& collection, STOREINDEXTYPE& index,
                                   XmlNode commands) {
  return Reported([&] {
    const CollectionRequest request = collection.State->Request();
    CommandContext context{collection, index, responses, request};
    const StoreKind folder_kind = index.MessageClass;
    for (const XmlNode command : commands.Children()) {
      const StoreKind kind = KindOfCommand(command, folder_kind);
      StoreIndex_SetMessageClass(index, kind);
      const std::string_view name = command.Name();
      if (EqualsNoCase(name, "Add")) {
        ProcessAdd(context, command, kind);
      } else if (EqualsNoCase(name, "Delete")) {
        ProcessDelete(context, command, kind);
      } else if (EqualsNoCase(name, "Change")) {
        ProcessChange(context, command);
      } else if (EqualsNoCase(name, "Fetch")) {
        ProcessFetch(context, command);
      }
    }
    StoreIndex_SetMessageClass(index, folder_kind);
    return !responses.IsEmpty();
  });
}

}  // namespace ombrelin
