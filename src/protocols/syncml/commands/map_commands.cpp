// The client's `Map`: the ids that it gave to the items that the server added, which go into the device's save set
// so that later changes address them. A calendar of a device that keeps its tasks there maps both kinds.
#include <algorithm>

#include "foundation/debug_log.h"
#include "foundation/strings.h"
#include "protocols/syncml/commands/body_commands.h"
#include "protocols/syncml/sessions/client_session.h"
#include "protocols/syncml/sessions/message_nodes.h"
#include "protocols/syncml/sessions/response_body.h"
#include "protocols/syncml/stores/data_stores.h"
#include "protocols/syncml/stores/syncml_paths.h"

namespace ombrelin {
namespace {

struct MapEntry {
  std::string ServerID;
  std::string ClientID;
};

std::vector<MapEntry> MapEntries(XmlNode map) {
  std::vector<MapEntry> entries;
  for (const XmlNode item : map.Children("MapItem")) {
    MapEntry entry{GetTargetURI(item), GetSourceURI(item)};
    if (!entry.ServerID.empty() && !entry.ClientID.empty()) entries.push_back(std::move(entry));
  }
  return entries;
}

bool HasSuffix(std::string_view id, std::string_view suffix) { return ToUpper(id).ends_with(suffix); }

bool Record(FOLDERITEMLISTTYPE& list, const MapEntry& entry) {
  if (list.Update(entry.ServerID, entry.ClientID, 0)) return true;
  DebugLog("TQ-WXXXX: Map names an item that the save set does not hold: %s\n", entry.ServerID);
  return false;
}

void SaveList(FOLDERITEMLISTTYPE& list, const DeviceIdentity& device, std::string_view folder) {
  if (!list.SaveToDiskFolder(device, folder)) DebugLog("TQ-EXXXX: Could not save the save set of %s\n", folder);
}

/// Records the map's pairs in the save sets of the folders they belong to.
void RecordMap(const CLIENTSESSION& session, XmlNode map) {
  const std::string target = GetTargetURI(map);
  SyncMessageClass message_class = SyncMessageClass::Notes;
  if (IsContactsDataStore(target)) {
    message_class = SyncMessageClass::Contacts;
  } else if (IsCalendarDataStore(target)) {
    message_class = SyncMessageClass::Calendar;
  } else if (IsTasksDataStore(target)) {
    message_class = SyncMessageClass::Tasks;
  }
  const std::string_view folder = SyncMLServer_GetStoreFolderName(message_class);
  const DeviceIdentity device = session.Device();
  const std::vector<MapEntry> entries = MapEntries(map);
  const bool mixed =
      message_class == SyncMessageClass::Calendar &&
      std::ranges::any_of(entries, [](const MapEntry& entry) { return HasSuffix(entry.ServerID, ".TSK"); });

  if (entries.empty()) return;
  // Each folder's save set is read once, and written once when it took one of its own entries.
  const auto record_folder = [&](std::string_view item_folder, auto&& belongs) {
    FOLDERITEMLISTTYPE list(SyncMLServer_GetSaveSetRoot());
    list.LoadFromSaveSet(device, item_folder);
    bool recorded = false;
    for (const MapEntry& entry : entries) {
      if (belongs(entry) && Record(list, entry)) recorded = true;
    }
    if (recorded) SaveList(list, device, item_folder);
  };
  if (!mixed) {
    record_folder(folder, [](const MapEntry&) { return true; });
    return;
  }
  record_folder("/Tasks", [](const MapEntry& entry) { return HasSuffix(entry.ServerID, ".TSK"); });
  record_folder("/Calendar", [](const MapEntry& entry) { return !HasSuffix(entry.ServerID, ".TSK"); });
}

}  // namespace

bool ProcessMapNodes(CLIENTSESSION& session, XmlNode sync_body, const SYNCHEADERINFO&, XmlDocument& response,
                     RESPONSE_HEADER& header) {
  const std::vector<XmlNode> maps = sync_body.Children("Map");
  for (const XmlNode map : maps) {
    const std::string cmd_id = ChildString(map, "CmdID");
    if (cmd_id.empty()) continue;
    const bool authenticated = session.AuthResult == SyncMLAuth::Authenticated;
    if (authenticated) RecordMap(session, map);
    StatusCommand status(header, "Map", cmd_id);
    status.Element("Data", authenticated ? "200" : UnauthorisedStatus(session));
    AppendCommand(response, header, status);
  }
  return !maps.empty();
}

}  // namespace ombrelin
