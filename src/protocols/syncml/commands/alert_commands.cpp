// The client's alerts: the sync mode it asks for each store, with its anchors. The first alerts of a session that has
// logged in are checked against the device's record: anchors that do not match the last sync drive the store into a
// slow sync. Each store then gets the server's own alert, with the server's anchors.
#include "foundation/debug_log.h"
#include "foundation/strings.h"
#include "protocols/syncml/commands/body_commands.h"
#include "protocols/syncml/sessions/client_session.h"
#include "protocols/syncml/sessions/device_data.h"
#include "protocols/syncml/sessions/device_info.h"
#include "protocols/syncml/sessions/message_header.h"
#include "protocols/syncml/sessions/message_nodes.h"
#include "protocols/syncml/sessions/response_body.h"
#include "protocols/syncml/stores/anchors.h"

namespace ombrelin {
namespace {

constexpr int kNextMessage = 222;

/// What a sync mode sets in its store.
struct SyncMode {
  int Code;
  std::string_view Text;
  bool TwoWay;
  bool SendServerData;
  bool RefreshAllClientData;
  bool RefreshAllServerData;
};

constexpr SyncMode kSyncModes[] = {
    {200, "Client-initiated 'TWO-WAY' sync requested", true, true, false, false},
    {201, "SLOW SYNC; client-initiated, two-way slow-synchronization", true, true, false, false},
    {202, "Client-initiated 'ONE-WAY FROM CLIENT' sync requested", false, false, false, false},
    {203, "Client-initiated 'REFRESH FROM CLIENT' sync requested", false, false, false, true},
    {204, "Client-initiated 'ONE-WAY FROM SERVER' sync requested", false, true, false, false},
    {205, "Client-initiated 'REFRESH FROM SERVER' sync requested", false, true, true, false},
};

const SyncMode* FindSyncMode(int code) {
  for (const SyncMode& mode : kSyncModes) {
    if (mode.Code == code) return &mode;
  }
  return nullptr;
}

/// One alert as the client sent it.
struct ClientAlert {
  XmlNode Node;
  std::string CmdID;
  int Code = 0;
  std::string Target;  ///< the server store that the client names
  std::string Source;  ///< the client's database
  std::string Last;
  std::string Next;

  explicit ClientAlert(XmlNode alert) : Node(alert), CmdID(ChildString(alert, "CmdID")) {
    Code = ToInt(ChildString(alert, "Data"));
    const XmlNode item = alert.Child("Item");
    Target = GetTargetURI(item);
    Source = GetSourceURI(item);
    const XmlNode anchor = item.Child("Meta").Child("Anchor");
    if (IsSyncMLMetInfo(anchor)) {
      Last = ChildString(anchor, "Last");
      Next = ChildString(anchor, "Next");
    }
  }
};

/// What the alerts of one message share.
struct AlertPass {
  CLIENTSESSION& Session;
  const SYNCHEADERINFO& Info;
  XmlDocument& Response;
  RESPONSE_HEADER& Header;
  bool DevInfMissing = false;
};

bool IsAuthenticated(const CLIENTSESSION& session) { return session.AuthResult == SyncMLAuth::Authenticated; }

/// Records the store, its anchors and the mode. Only for a session that has logged in: nobody else may arm a refresh.
void ApplyAlert(AlertPass& pass, const ClientAlert& alert, const SyncMode* mode) {
  CLIENTSESSION& session = pass.Session;
  if (mode && !alert.Target.empty()) {
    session.SetDataStore_LocationURI(alert.Target, alert.Source);
    if (!pass.DevInfMissing &&
        !GetSupportedContentTypeVersion(session, pass.Info.VerDTD, alert.Source, pass.Response, pass.Header)) {
      pass.DevInfMissing = true;
    }
  }
  if (alert.Node.Child("Item").Child("Meta").Child("Anchor")) session.TextAnchors = Contains(alert.Next, "T");
  if (!alert.Next.empty()) session.SetDataStore_ClientNextSyncAnchor(alert.Source, alert.Next);
  if (!alert.Last.empty()) session.SetDataStore_ClientLastSyncAnchor(alert.Source, alert.Last);

  if (alert.Code == kNextMessage) session.ContinueServerSync = true;
  if (!mode) return;
  DebugMessageByLevel(3, Concat(mode->Text, "\n"));
  if (SYNCDATASTORE* store = session.FindStoreByClientURI(alert.Source)) {
    store->TwoWay = mode->TwoWay;
    store->SendServerData = mode->SendServerData;
    store->RefreshAllClientData = mode->RefreshAllClientData;
    store->RefreshAllServerData = mode->RefreshAllServerData;
    store->SlowSync = mode->Code == 201;
  }
}

/// The first alerts of a session: whether the store exists, and whether its anchors allow what the client asks.
/// True when the store is one that the server syncs.
bool CheckStore(AlertPass& pass, const ClientAlert& alert, std::string& status) {
  CLIENTSESSION& session = pass.Session;
  const auto record = DeviceDataMgr().GetOrCreate(session.Device());
  DevInfCap query(session.DeviceID);
  if (!query.BindDevInf(DeviceDataMgr().GetDevInfoAsXML(session.Device()))) {
    if (!pass.DevInfMissing) {
      DebugMessageByLevel(3, "Appending <Get> node to request client device's DevInf\n");
      RequestClientDevInf(pass.Response, session.DataFormat, pass.Info.VerDTD, pass.Header);
      session.DevInfRequested = pass.DevInfMissing = true;
    }
  } else if (record) {
    record->InitFromNode(query.GetDevInfNodePtr());
  }

  const SyncMessageClass message_class = SyncMLServer_GetMessageClass(alert.Target);
  if (message_class == SyncMessageClass::Calendar || message_class == SyncMessageClass::Contacts ||
      message_class == SyncMessageClass::Tasks) {
    const std::string stored_next =
        record ? record->GetClientNextSync(SyncMLServer_GetDataStoreIndex(message_class)) : std::string();
    // A refresh replaces one side whatever the anchors say, and a slow sync is what a mismatch would ask for.
    const bool refresh = alert.Code == 201 || alert.Code == 203 || alert.Code == 205;
    const bool continues = !alert.Last.empty() && alert.Last == stored_next;
    if (!refresh && !continues) {
      DebugLog("Respond to Alert with a SLOW SYNC (508 - Refresh Required) for client datastore: '%s'\n", alert.Source);
      status = "508";
      session.SlowSyncRequired = true;
      if (SYNCDATASTORE* store = session.FindStoreByClientURI(alert.Source)) store->SlowSync = true;
    }
    return IsSupportedDataStore(alert.Target);
  }
  if (IsConfigurationDataStore(alert.Target)) {
    const bool refused =
        session.ClientKind == ClientFamily::FunambolBlackBerry || session.ClientKind == ClientFamily::FunambolAndroid;
    status = refused ? "404" : "200";
    return IsSupportedDataStore(alert.Target);
  }
  DebugLog("Server datastore doesn't exist: %s\n", alert.Target);
  status = "404";
  return false;
}

void AppendAlertStatus(AlertPass& pass, const ClientAlert& alert, std::string_view status) {
  StatusCommand answer(pass.Header, "Alert", alert.CmdID);
  if (!alert.Target.empty()) answer.Element("TargetRef", alert.Target);
  if (!alert.Source.empty()) answer.Element("SourceRef", alert.Source);
  if (!IsAuthenticated(pass.Session) && pass.Session.AuthResult == SyncMLAuth::Missing) {
    AppendChallengeOnce(pass.Session, answer);
  }
  answer.Element("Data", status);
  if (!alert.Last.empty() || !alert.Next.empty()) {
    const auto item = answer.Nest("Item");
    const auto data = answer.Nest("Data");
    answer.Open("Anchor").Attribute("xmlns", kMetInfNamespace);
    if (!alert.Last.empty()) answer.Element("Last", alert.Last);
    if (!alert.Next.empty()) answer.Element("Next", alert.Next);
    answer.Close();
  }
  AppendCommand(pass.Response, pass.Header, answer);
}

/// The server's alert for a store, in the mode that was accepted, with the server's anchors.
void AppendServerAlert(AlertPass& pass, const ClientAlert& alert) {
  CLIENTSESSION& session = pass.Session;
  DebugMessageByLevel(3, "Appending <Alert> node to response SyncML message...\n");
  const int mode = session.SlowSyncRequired ? 201 : alert.Code;
  session.SlowSyncRequired = false;

  const SyncStoreIndex index = SyncMLServer_GetDataStoreIndex(alert.Target);
  const auto record = DeviceDataMgr().GetOrCreate(session.Device());
  const std::string last = record ? ConvertAnchorForClient(record->GetServerLastSync(index), session.TextAnchors) : "";
  const std::string next = NewServerAnchor(session.TextAnchors);
  if (record) record->UpdateServerNextSyncAnchor(alert.Target, index, next);
  session.SetDataStore_ServerNextSyncAnchor(alert.Target, next);

  XmlWriter xml = StartCommand(pass.Header, "Alert");
  xml.Element("Data", mode);
  {
    const auto item = xml.Nest("Item");
    xml.Open("Target").Element("LocURI", alert.Source).Close();
    xml.Open("Source").Element("LocURI", alert.Target).Close();
    const auto meta = xml.Nest("Meta");
    xml.Open("Anchor").Attribute("xmlns", kMetInfNamespace);
    if (!last.empty()) xml.Element("Last", last);
    xml.Element("Next", next).Close();
  }
  AppendCommand(pass.Response, pass.Header, xml);
  DebugMessageByLevel(3, "FINISH appending <Alert> node to response SyncML message.\n");
}

}  // namespace

bool ProcessAlertNodes(CLIENTSESSION& session, MESSAGECOMMANDPACK&, XmlNode sync_body, const SYNCHEADERINFO& info,
                       XmlDocument& response, RESPONSE_HEADER& header) {
  DebugMessageByLevel(3, "START processing <Alert> node(s)...\n");
  const std::vector<XmlNode> alerts = sync_body.Children("Alert");
  DebugMessageByLevel(3, alerts.empty() ? "No <Alert> node(s) found\n" : "Alert node(s) exist\n");
  AlertPass pass{session, info, response, header};
  for (const XmlNode node : alerts) {
    const ClientAlert alert(node);
    if (alert.CmdID.empty()) {
      DebugMessageByLevel(3, "No CmdID exists for <Alert> node; Aborting process.\n");
      continue;
    }
    const SyncMode* mode = FindSyncMode(alert.Code);
    std::string status = mode || alert.Code == kNextMessage || alert.Code == 223 ? "200" : "500";
    bool sends_alert = false;
    if (!IsAuthenticated(session)) {
      status = UnauthorisedStatus(session);
    } else {
      if (node.Child("Data")) ApplyAlert(pass, alert, mode);
      if (!session.AlertsChecked && mode) sends_alert = CheckStore(pass, alert, status);
    }
    DebugMessageByLevel(3, "Appending <Status> node for Alert\n");
    if (!sync_body.Child("NoResp")) AppendAlertStatus(pass, alert, status);
    if (sends_alert && !session.ContinueServerSync) AppendServerAlert(pass, alert);
  }
  // The alerts of a sync may fill several messages: they are all first alerts until the one with `Final`.
  if (IsAuthenticated(session) && !alerts.empty() && sync_body.Child("Final")) session.AlertsChecked = true;
  DebugMessageByLevel(3, "FINISH processing <Alert> node(s)\n");
  return !alerts.empty();
}

}  // namespace ombrelin
