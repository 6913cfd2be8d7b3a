#include "protocols/activesync/commands/item_operations.h"

#include "foundation/base64.h"
#include "foundation/errors.h"
#include "foundation/files.h"
#include "protocols/activesync/commands/folder_items.h"
#include "protocols/activesync/commands/get_attachment.h"
#include "protocols/activesync/device/device_cache.h"
#include "protocols/activesync/folder_mapper.h"
#include "protocols/activesync/items/item_conversion.h"
#include "protocols/activesync/server_ids.h"
#include "store/folders/flag_files.h"
#include "store/folders/folder_directories.h"
#include "store/folders/folder_tree.h"
#include "store/items/store_provider.h"

namespace ombrelin {
namespace {

constexpr std::string_view kCommand = "ItemOperations";

enum class OperationStatus {
  Success = 1,
  ProtocolError = 2,
  ServerError = 3,
  NotFound = 6,
  PartialSuccess = 17,
};

struct ItemClass {
  StoreKind Kind;
  std::string_view Class;
  FetchMode Mode;
};

constexpr ItemClass kItemClasses[] = {
    {StoreKind::Mail, "Email", FetchMode::Item},        {StoreKind::Contacts, "Contacts", FetchMode::Item},
    {StoreKind::Calendar, "Calendar", FetchMode::Item}, {StoreKind::Tasks, "Tasks", FetchMode::Item},
    {StoreKind::Notes, "Notes", FetchMode::Item},       {StoreKind::Sms, "SMS", FetchMode::Untruncated},
};

const ItemClass* FindItemClass(StoreKind kind) {
  for (const ItemClass& known : kItemClasses) {
    if (known.Kind == kind) return &known;
  }
  return nullptr;
}

class Operations {
 public:
  Operations(AS_HTTPRequest& request, AS_HTTPResponse& response)
      : request_(request), response_(response), mapper_(request.Identity) {}

  void Run(XmlNode operation);

  OperationStatus CommandStatus() const { return emptying_failed_ ? OperationStatus::PartialSuccess : last_; }
  const AS_Writer& Answers() const { return answers_; }

 private:
  OperationStatus EmptyFolderContents(XmlNode operation, AS_Writer& content);
  OperationStatus Fetch(XmlNode operation, AS_Writer& content);
  OperationStatus FetchAttachment(std::string_view reference, AS_Writer& content);
  OperationStatus FetchItem(const SyncFolder& folder, std::string_view collection_id, std::string_view server_id,
                            const DeviceOptions& options, AS_Writer& content);
  OperationStatus ForgetSyncState(const SyncFolder& folder);

  AS_HTTPRequest& request_;
  AS_HTTPResponse& response_;
  const FolderMapper mapper_;
  AS_Writer answers_;
  OperationStatus last_ = OperationStatus::Success;
  bool emptying_failed_ = false;
};

void Operations::Run(XmlNode operation) {
  const std::string_view name = operation.Name();
  AS_Writer content;
  if (name == "EmptyFolderContents") {
    last_ = EmptyFolderContents(operation, content);
    emptying_failed_ = emptying_failed_ || last_ != OperationStatus::Success;
  } else if (name == "Fetch") {
    last_ = Fetch(operation, content);
  } else if (name == "Move") {
    last_ = OperationStatus::ServerError;
  }
  const auto element = answers_.Nest(name);
  answers_.Status(last_);
  answers_.Append(content);
}

// Only what the folder holds goes; the folder itself stays, and so do its subfolders unless they are asked for.
bool EmptyFolder(const SyncFolder& folder, bool delete_subfolders) {
  auto store = StoreFolder_Open(folder.Postoffice, folder.Mailbox, folder.Folder, StoreKind::Mail);
  if (!store) return false;
  std::vector<std::string> ids;
  for (bool found = store->FindFirstItem(); found; found = store->FindNextItem()) {
    ids.push_back(store->CurrentItem().Id());
  }
  store->FindClose();
  store->DeferSaves(true);
  bool emptied = true;
  for (const std::string& id : ids) emptied = store->DeleteItem(id) && emptied;
  emptied = store->Close() && emptied;
  if (!delete_subfolders) return emptied;

  const auto subfolders = ListSubfolders(folder.Directory, FolderLevel::Subfolder);
  if (!subfolders) return false;
  for (const std::string& name : *subfolders) emptied = TQ_RemoveDirectory(JoinPath(folder.Directory, name)) && emptied;
  StoreFolder_CreateFolderIndex(folder.Directory, FolderLevel::Subfolder);
  return emptied;
}

OperationStatus Operations::EmptyFolderContents(XmlNode operation, AS_Writer& content) {
  const std::string collection_id = operation.Child("CollectionId").Text();
  if (collection_id.empty()) return OperationStatus::ProtocolError;
  content.CDataElement("AirSync:CollectionId", collection_id);
  const std::optional<SyncFolder> folder = mapper_.GetFolderIdFromRequest(collection_id, {}, CheckStore::Yes);
  const bool subfolders = static_cast<bool>(operation.Child("Options").Child("DeleteSubFolders"));
  return folder && EmptyFolder(*folder, subfolders) ? OperationStatus::Success : OperationStatus::ServerError;
}

OperationStatus Operations::Fetch(XmlNode operation, AS_Writer& content) {
  DeviceCache& device = request_.Device();
  device.ApplyOptions(operation);
  const DeviceOptions options = device.GetDeviceOptions();

  const std::string reference = operation.Child("FileReference").Text();
  const std::string collection_id = operation.Child("CollectionId").Text();
  const std::string server_id = operation.Child("ServerId").Text();
  OperationStatus status = OperationStatus::Success;
  if (!reference.empty()) {
    status = FetchAttachment(reference, content);
  } else if (!collection_id.empty() && !server_id.empty()) {
    const std::optional<SyncFolder> folder = mapper_.GetFolderIdFromRequest(collection_id);
    status = folder ? FetchItem(*folder, collection_id, server_id, options, content) : OperationStatus::NotFound;
  }
  if (request_.Line.AcceptMultipart) response_.Headers.ContentType = kMultipartContentType;
  return status;
}

OperationStatus Operations::FetchAttachment(std::string_view reference, AS_Writer& content) {
  const std::optional<BodySection> part = FetchMessagePart(request_.Identity, reference);
  if (!part) return OperationStatus::NotFound;
  content.CDataElement("AirSyncBase:FileReference", reference);
  const auto properties = content.Nest("Properties");
  content.CDataElement("AirSyncBase:ContentType", part->ContentType);
  if (request_.Line.AcceptMultipart) {
    content.Element("Part", response_.AddMultipartBody(part->GetBinaryData()));
  } else {
    content.CDataElement("Data", ToBase64(part->GetBinaryData()));
  }
  return OperationStatus::Success;
}

// The device holds an item that is gone, so its sync state no longer tells the truth: it starts over. An order to
// wipe it stays.
OperationStatus Operations::ForgetSyncState(const SyncFolder& folder) {
  SetDirtyPathNotification(folder.Directory);
  request_.Device().DeleteEntireCache(RemoteWipeMark::Keep);
  return OperationStatus::NotFound;
}

OperationStatus Operations::FetchItem(const SyncFolder& folder, std::string_view collection_id,
                                      std::string_view server_id, const DeviceOptions& options, AS_Writer& content) {
  const std::optional<std::string> id = ItemId_Filter_Recv(server_id);
  if (!id) return OperationStatus::NotFound;
  if (!FileExists(JoinPath(folder.Directory, *id))) return ForgetSyncState(folder);
  content.CDataElement("AirSync:CollectionId", collection_id);
  content.CDataElement("AirSync:ServerId", server_id);

  const ItemClass* kind = FindItemClass(GetFolderItemKind(folder));
  STOREINDEXTYPE index;
  StoreIndex_SetCurrentFolder(index, folder.Postoffice, folder.Mailbox, folder.Folder,
                              kind ? kind->Kind : StoreKind::Mail);
  if (!kind || !StoreIndex_SetPaths(index)) return ForgetSyncState(folder);
  if (StoreIndex_Open(index, IndexOpenMode::Reuse) == IndexOpenResult::Failed || !index.SortedIndex.HasMessageID(*id)) {
    return OperationStatus::Success;
  }
  const ItemFetch fetch{.Request = request_,
                        .Options = options,
                        .Mode = kind->Mode,
                        .Response = &response_,
                        .ReferenceFolder = folder.IsShared() ? std::string_view(folder.FolderId) : std::string_view()};
  std::optional<AS_ItemData> item = AS_GetItemAsString(index, *id, fetch);
  if (!item) return ForgetSyncState(folder);
  content.Element("AirSync:Class", item->Class.empty() ? kind->Class : item->Class);
  const auto properties = content.Nest("Properties");
  content.Append(item->Xml);
  return OperationStatus::Success;
}

}  // namespace

HandlerResult AS_Cmd_ItemOperations(AS_HTTPRequest& request, AS_HTTPResponse& response) {
  return Reported([&] {
    const XmlNode root = request.Root(kCommand);
    if (!root) {
      response.SetStatusBody(kCommand, OperationStatus::ProtocolError);
      return HandlerResult::Handled;
    }
    Operations operations(request, response);
    for (const XmlNode operation : root.Children()) operations.Run(operation);

    AS_Writer xml = response.StartBody(kCommand);
    xml.Status(operations.CommandStatus());
    if (!operations.Answers().IsEmpty()) {
      const auto element = xml.Nest("Response");
      xml.Append(operations.Answers());
    }
    response.SetBody(std::move(xml));
    return HandlerResult::Handled;
  });
}

}  // namespace ombrelin
