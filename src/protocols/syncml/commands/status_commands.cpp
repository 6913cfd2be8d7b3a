// The client's statuses for what the server sent. Only a `Sync` accepted with 200 changes anything: the store counts
// as delivered, and its server anchors move on.
#include "foundation/debug_log.h"
#include "foundation/strings.h"
#include "protocols/syncml/commands/body_commands.h"
#include "protocols/syncml/sessions/client_session.h"
#include "protocols/syncml/sessions/device_data.h"
#include "protocols/syncml/sessions/message_nodes.h"

namespace ombrelin {
namespace {

struct StatusText {
  std::string_view Code;
  std::string_view Command;  ///< empty for any
  std::string_view Text;
};

constexpr StatusText kStatusTexts[] = {
    {"200", "ADD", "Item added on client device"},
    {"200", "REPLACE", "Item replaced on client device"},
    {"200", "DELETE", "Item deleted on client device"},
    {"201", "ADD", "Item added on client device"},
    {"201", "REPLACE", "Item added on client device"},
    {"211", "DELETE", "Item not deleted. The requested item was not found. It may have been previously deleted"},
    {"213", "", "Chunked item accepted and buffered on client device"},
    {"401", "", "Unauthorized exception"},
    {"404", "", "Not Found exception"},
    {"407", "", "Authentication credentials required"},
    {"412", "", "Incomplete command. The requested command failed because it was incomplete or incorrectly formed"},
    {"415", "", "Unsupported media type or format"},
    {"418", "", "Item already exists on client device"},
    {"420", "", "Insufficient space on client device"},
    {"500", "",
     "Command failed. The client device encountered an unexpected condition which prevented it from fulfilling the "
     "request"},
};

std::string_view StatusMeaning(std::string_view command, std::string_view code) {
  for (const StatusText& row : kStatusTexts) {
    if (row.Code == code && (row.Command.empty() || row.Command == command)) return row.Text;
  }
  return "Unknown";
}

/// The id of what a status answers: the target for a replace or delete when it has one, else the source.
std::string AnsweredId(std::string_view command, const std::string& target, const std::string& source) {
  const bool by_target = command == "REPLACE" || command == "DELETE";
  if (by_target && !target.empty()) return target;
  return source.empty() ? "[ID not specified]" : source;
}

/// One line for each item of a status to an item command.
void ProcessStatusNode(std::string_view command, XmlNode status) {
  const std::string code = ChildString(status, "Data");
  const auto line = [&](const std::string& id) {
    DebugLog("%s command returned status code: %s - %s (Item ID: '%s')\n", command, code, StatusMeaning(command, code),
             id);
  };
  const std::vector<XmlNode> items = status.Children("Item");
  for (const XmlNode item : items) line(AnsweredId(command, GetTargetURI(item), GetSourceURI(item)));
  if (items.empty()) {
    line(AnsweredId(command, ChildString(status, "TargetRef"), ChildString(status, "SourceRef")));
  }
}

}  // namespace

bool ProcessStatusNodes(CLIENTSESSION& session, XmlNode sync_body, const SYNCHEADERINFO&) {
  DebugMessageByLevel(3, "START processing <Status> node(s)...\n");
  const std::vector<XmlNode> statuses = sync_body.Children("Status");
  bool delivered = false;
  for (const XmlNode status : statuses) {
    const std::string command = ToUpper(ChildString(status, "Cmd"));
    const std::string code = ChildString(status, "Data");
    if (command == "SYNC" && code == "200" && session.AuthResult == SyncMLAuth::Authenticated) {
      // Each store that the client confirms moves its anchors; the record is written once for all of them.
      const auto record = DeviceDataMgr().GetOrCreate(session.Device());
      const std::string store = ChildString(status, "SourceRef");
      if (record && !store.empty()) record->UpdateServerLastSyncAnchorWithNext(store);
      delivered = true;
    } else if (EqualsAnyNoCase(command, {"ADD", "REPLACE", "DELETE", "GET", "PUT"})) {
      ProcessStatusNode(command, status);
    }
  }
  if (delivered) {
    DebugMessageByLevel(3, "Sync successful! Saving SyncML Device Data to file...\n");
    DeviceDataMgr().SaveDeviceData(session);
  }
  DebugMessageByLevel(3, "FINISH processing <Status> node(s)\n");
  return !statuses.empty();
}

}  // namespace ombrelin
