#include "protocols/activesync/commands/folder_sync.h"

#include "foundation/debug_log.h"
#include "foundation/errors.h"
#include "foundation/files.h"
#include "foundation/strings.h"
#include "protocols/activesync/activesync_settings.h"
#include "protocols/activesync/device/device_cache.h"
#include "protocols/activesync/device/device_record.h"
#include "protocols/activesync/device/remote_wipe.h"
#include "protocols/activesync/folders/hierarchy.h"
#include "store/folders/folder_tree.h"
#include "sync/syncable_folders.h"

namespace ombrelin {
namespace {

constexpr std::string_view kCommand = "FolderSync";
constexpr int kMaxListings = 3;

struct FolderChanges {
  AS_Writer Xml;
  int Count = 0;
};

bool AcceptKey(const AS_HTTPRequest& request, std::string_view key) {
  DeviceCache& device = request.Device();
  if (IsInitialSyncKey(key)) {
    if (InitialFolderSyncResetsCache()) {
      DebugLog("SYNC_Engine::DeleteEntireCache:: Deleting Client Cache");
      device.DeleteEntireCache();
    }
    return true;
  }
  if (key == device.getLastReturnedFolderSyncKey()) return true;
  // Android answers this by dropping all that it holds.
  if (EqualsNoCase(request.Line.DeviceType, "Android")) {
    DebugLog("SYNC_Engine::DeleteEntireCache:: Deleting Client Cache (Key Mismatch)\n");
    device.DeleteEntireCache();
  }
  return false;
}

// Loads the tree, and gives a key that is no newer than what was loaded. The listing itself moves the stamp when it
// finds a folder's list out of date, and is then repeated.
std::optional<std::string> LoadFolders(SYNC_Engine& engine, const DeviceIdentity& device) {
  for (int listing = 1;; ++listing) {
    const std::string key = GetFolderTreeKey(device);
    if (engine.LoadFolderTree(device, SyncLoadMode::StoreAndSaved) == SyncLoadResult::Failed) return std::nullopt;
    if (listing == kMaxListings || key == GetFolderTreeKey(device)) return key;
  }
}

void ListAdditions(SYNC_Engine& engine, const DeviceIdentity& device, FolderAnnotations annotations,
                   FolderChanges& changes) {
  for (const auto& [id, addition] : engine.Additions.Items()) {
    const std::optional<SyncFolder> place = LocateSyncFolder(device, id);
    if (!place || !FolderExists(place->Directory)) continue;

    ListedFolder folder = DescribeFolder(engine, addition);
    folder.Type = GetFolderTypeInStore(place->Postoffice, place->Mailbox, place->Folder);
    if (place->IsShared()) {
      folder.Type = AsSharedFolderType(folder.Type);
      folder.Name = Concat(place->Mailbox, "-", TrimLeft(place->Folder, "/"));
    }
    const auto add = changes.Xml.Nest("Add");
    AddFolderToStream(changes.Xml, folder, annotations);
    ++changes.Count;
    RecordListedFolder(engine, addition);
  }
}

void ListDeletions(SYNC_Engine& engine, FolderChanges& changes) {
  for (const auto& [id, deletion] : engine.Deletions.Items()) {
    if (IsSpecialFolder(id)) continue;
    engine.Saved.Remove(id);
    // A well-known folder keeps its id when only the case of its name changes.
    if (engine.Saved.ClientItemIdExists(deletion.ClientID)) continue;
    const auto element = changes.Xml.Nest("Delete");
    AS_WriteProp(changes.Xml, "ServerId", deletion.ClientID);
    ++changes.Count;
  }
}

// Shares come and go without moving the tree's stamp. Under an unchanged key, the loss of the answer would go unseen.
std::string MoveTreeKey(const DeviceIdentity& device) {
  if (const auto root = LocateSyncFolder(device, {})) AdvanceFolderTreeStamp(root->Directory);
  return GetFolderTreeKey(device);
}

FolderStatus AnswerWithChanges(AS_HTTPResponse& response, std::string_view client_key, FolderAnnotations annotations) {
  const DeviceIdentity& identity = response.Request.Identity;
  SYNC_Engine engine;
  std::optional<std::string> key = LoadFolders(engine, identity);
  if (!key) return FolderStatus::ServerError;
  const bool is_initial = IsInitialSyncKey(client_key);
  if (is_initial) {
    engine.ResetChangesWithPreserve();
    engine.DumpStats();
  } else if (!engine.GetFolderListChanges()) {
    return FolderStatus::ServerError;
  }

  FolderChanges changes;
  ListAdditions(engine, identity, annotations, changes);
  ListDeletions(engine, changes);
  if (changes.Count > 0 && key == client_key) key = MoveTreeKey(identity);
  if (key != client_key && !SaveFolderHierarchy(response.Request.Device(), engine, *key)) {
    return FolderStatus::ServerError;
  }

  AS_Writer xml = response.StartBody(kCommand);
  xml.Status(FolderStatus::Success);
  xml.Element("SyncKey", *key);
  xml.Open("Changes").Element("Count", changes.Count).Append(changes.Xml);
  response.SetBody(std::move(xml));
  return FolderStatus::Success;
}

}  // namespace

HandlerResult AS_Cmd_FolderSync(AS_HTTPRequest& request, AS_HTTPResponse& response) {
  return Reported([&] {
    AS_RecordDeviceSettings(request);
    const XmlNode root = request.Root(kCommand);
    const std::string key = root.ChildText("SyncKey").value_or(std::string(kInitialSyncKey));
    const bool annotate = root && root.Select("Annotations/Annotation[Name='InternalFolderType']");
    if (annotate) response.Pages.Add(AS_CodePage::Hotmail);

    if (RedirectDeviceToBeWiped(response, kCommand)) {
      DebugLog("AS_Cmd_FolderSync:: ClientNeedsToBeWiped\n");
      return HandlerResult::Handled;
    }
    const std::lock_guard lock(request.Device().FolderLock);
    const FolderStatus status =
        AcceptKey(request, key)
            ? AnswerWithChanges(response, key, annotate ? FolderAnnotations::Yes : FolderAnnotations::No)
            : FolderStatus::InvalidSyncKey;
    if (status != FolderStatus::Success) response.SetStatusBody(kCommand, status);
    return HandlerResult::Handled;
  });
}

}  // namespace ombrelin
