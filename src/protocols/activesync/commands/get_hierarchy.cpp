#include "protocols/activesync/commands/get_hierarchy.h"

#include "protocols/activesync/device/device_cache.h"
#include "protocols/activesync/device/remote_wipe.h"
#include "protocols/activesync/folders/hierarchy.h"

namespace ombrelin {
namespace {

constexpr std::string_view kCommand = "GetHierarchy";

// False when the tree cannot be read, or the ids in the answer cannot be recorded.
bool ListAllFolders(AS_Writer& xml, const DeviceIdentity& device) {
  SYNC_Engine engine;
  if (engine.LoadFolderTree(device, SyncLoadMode::StoreAndSaved) == SyncLoadResult::Failed) return false;
  engine.ResetChangesWithPreserve();
  engine.DumpStats();
  for (const auto& [id, folder] : engine.Additions.Items()) {
    const auto element = xml.Nest("Folder");
    AddFolderToStream(xml, DescribeFolder(engine, folder));
    RecordListedFolder(engine, folder);
  }
  return engine.SaveCacheMap();
}

}  // namespace

HandlerResult AS_Cmd_GetHierarchy(AS_HTTPRequest& request, AS_HTTPResponse& response) {
  if (RedirectDeviceToBeWiped(response, kCommand)) return HandlerResult::Handled;

  const std::lock_guard lock(request.Device().FolderLock);
  AS_Writer xml = response.StartBody(kCommand);
  if (!ListAllFolders(xml, request.Identity)) {
    response.SetStatusBody(kCommand, FolderStatus::ServerError);
    return HandlerResult::Failed;
  }
  response.SetBody(std::move(xml));
  return HandlerResult::Handled;
}

}  // namespace ombrelin
