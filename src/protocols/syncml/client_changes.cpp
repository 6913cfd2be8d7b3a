#include "protocols/syncml/client_changes.h"

#include "foundation/debug_log.h"
#include "foundation/strings.h"
#include "protocols/syncml/body_commands.h"
#include "protocols/syncml/client_session.h"
#include "protocols/syncml/device_data.h"
#include "protocols/syncml/message_nodes.h"
#include "protocols/syncml/response_body.h"

namespace ombrelin {
namespace {

/// The login that a `Sync` works under: its own `Cred`, which must name the session's mailbox, or else the session's.
SyncMLAuth SyncAuthentication(const CLIENTSESSION& session, const MESSAGECOMMANDPACK& command, XmlNode sync) {
  const XmlNode cred = sync.Child("Cred");
  if (!cred) return session.AuthResult;
  MESSAGECOMMANDPACK check = command;
  const SyncMLAuth result = AuthenticateCred(cred, check);
  if (result != SyncMLAuth::Authenticated) return result;
  const bool same_mailbox = session.AuthResult == SyncMLAuth::Authenticated &&
                            EqualsNoCase(check.Mailbox, session.Mailbox) &&
                            EqualsNoCase(check.Postoffice, session.Postoffice);
  return same_mailbox ? SyncMLAuth::Authenticated : SyncMLAuth::Invalid;
}

}  // namespace

bool SyncMLServer_ClientSyncDatastoreHasChanges(const CLIENTSESSION& session, XmlNode sync) {
  const auto record = DeviceDataMgr().GetSyncMLDeviceDataPack(session.Device());
  if (const auto number = sync.ChildText("NumberOfChanges"); number && record && record->SupportNumberOfChanges()) {
    return ToInt(*number) > 0;
  }
  return sync.Child("Add") || sync.Child("Replace") || sync.Child("Delete");
}

bool ProcessSyncNodes(CLIENTSESSION& session, XmlNode sync_body, XmlDocument& response, MESSAGECOMMANDPACK& command,
                      RESPONSE_HEADER& header) {
  const std::vector<XmlNode> syncs = sync_body.Children("Sync");
  if (syncs.empty()) return false;
  DebugMessageByLevel(3, "START Processing <Sync> node(s)...\n");
  for (const XmlNode sync : syncs) {
    const bool has_changes = SyncMLServer_ClientSyncDatastoreHasChanges(session, sync);
    ProcessSyncNode(session, sync_body, response, command, header, sync, !has_changes);
  }
  DebugMessageByLevel(3, "FINISH Processing <Sync> node(s).\n");
  return true;
}

void ProcessSyncNode(CLIENTSESSION& session, XmlNode, XmlDocument& response, MESSAGECOMMANDPACK& command,
                     RESPONSE_HEADER& header, XmlNode sync, bool) {
  const std::string source = GetSourceURI(sync);
  const std::string target = GetTargetURI(sync);
  if (source.empty() || target.empty()) return;
  DebugLog("Processing Sync node for target datastore: '%s'\n", target);

  // Nothing of a store moves for a session that has not logged in as its mailbox.
  const SyncMLAuth authentication = SyncAuthentication(session, command, sync);
  const bool authenticated = authentication == SyncMLAuth::Authenticated;
  const std::string cmd_id = ChildString(sync, "CmdID");
  if (!cmd_id.empty()) {
    StatusCommand status(header, "Sync", cmd_id);
    status.Element("TargetRef", target).Element("SourceRef", source);
    if (authentication == SyncMLAuth::Missing) AppendChallengeOnce(session, status);
    status.Element("Data", authenticated ? "200" : authentication == SyncMLAuth::Invalid ? "401" : "407");
    AppendCommand(response, header, status);
  }
  if (!authenticated) return;

  if (SYNCDATASTORE* store = session.FindStoreByClientURI(source)) store->SendServerData = true;
}

}  // namespace ombrelin
