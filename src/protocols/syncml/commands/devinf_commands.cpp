// Device information between client and server: the client's arrives in `Results` (to the server's `Get`) or in a
// `Put`; the server's goes out in `Results` (to the client's `Get`) or in a `Put` of its own.
#include "foundation/debug_log.h"
#include "protocols/syncml/commands/body_commands.h"
#include "protocols/syncml/sessions/client_session.h"
#include "protocols/syncml/sessions/device_data.h"
#include "protocols/syncml/sessions/device_info.h"
#include "protocols/syncml/sessions/message_header.h"
#include "protocols/syncml/sessions/message_nodes.h"
#include "protocols/syncml/sessions/response_body.h"

namespace ombrelin {
namespace {

bool IsAuthenticated(const CLIENTSESSION& session) { return session.AuthResult == SyncMLAuth::Authenticated; }

std::string_view AnswerCode(const CLIENTSESSION& session) {
  return IsAuthenticated(session) ? "200" : UnauthorisedStatus(session);
}

/// The client's device information in an item's data: kept on disk and taken into the device's record.
void TakeClientDevInf(CLIENTSESSION& session, XmlNode item) {
  const XmlNode devinf = item.Child("Data").Child("DevInf");
  if (!devinf || !IsSyncMLDevInfo(devinf) || !devinf.Child("DevID")) return;
  DebugLog("Saving <DevInf> to file for client device ID: %s\n", session.DeviceID);
  XmlWriter xml(XmlReader::Store);
  devinf.WriteTo(xml);
  SaveDevInfToDisk(session.Device(), xml.Finish(), true);
  DebugMessageByLevel(3, "Finished saving <DevInf> to file\n");
  if (const auto record = DeviceDataMgr().GetOrCreate(session.Device())) {
    record->InitFromNode(devinf);
    record->SetDevInfFromNode(devinf);
  }
  DeviceDataMgr().SaveDeviceData(session);
}

/// Appends a command that carries the server's device information in its item's data.
void AppendServerDevInf(XmlDocument& response, RESPONSE_HEADER& header, XmlWriter& command,
                        std::string_view devinf_uri) {
  const std::string devinf = GetServerDevInf(devinf_uri);
  const auto document = XmlDocument::Parse(devinf);
  XmlNode appended = AppendCommand(response, header, command);
  if (appended && document) appended.Child("Item").Child("Data").AppendCopy(document->Root());
  SaveServerDevInf(devinf_uri, devinf);
}

/// Starts a command with its meta type and an item whose source is the device information's URI.
void WriteDevInfItem(XmlWriter& command, std::string_view type, std::string_view devinf_uri) {
  {
    const auto meta = command.Nest("Meta");
    MetInfElement(command, "Type", type);
  }
  const auto item = command.Nest("Item");
  {
    const auto source = command.Nest("Source");
    command.Element("LocURI", devinf_uri);
  }
  command.Empty("Data");
}

}  // namespace

bool ProcessResultNodes(CLIENTSESSION& session, XmlNode sync_body, XmlDocument& response, RESPONSE_HEADER& header) {
  DebugMessageByLevel(3, "START processing <Results> node(s)...\n");
  const std::vector<XmlNode> results = sync_body.Children("Results");
  for (const XmlNode result : results) {
    const XmlNode item = result.Child("Item");
    if (!item) continue;
    const std::string source = GetSourceURI(item);
    if (IsAuthenticated(session)) TakeClientDevInf(session, item);
    if (result.Child("NoResp")) continue;
    StatusCommand status(header, "Results", ChildString(result, "CmdID"));
    status.Element("SourceRef", source).Element("Data", AnswerCode(session));
    if (!IsAuthenticated(session)) AppendChallengeOnce(session, status);
    AppendCommand(response, header, status);
  }
  DebugMessageByLevel(3, results.empty() ? "FINISH processing <Results> node(s); None exists.\n"
                                         : "FINISH processing <Results> node(s)\n");
  return !results.empty();
}

bool ProcessGetNodes(CLIENTSESSION& session, XmlNode sync_body, const SYNCHEADERINFO&, XmlDocument& response,
                     RESPONSE_HEADER& header) {
  DebugMessageByLevel(3, "START processing <Get> nodes...\n");
  const std::vector<XmlNode> gets = sync_body.Children("Get");
  DebugMessageByLevel(3, gets.empty() ? "No <Get> nodes exist\n" : "<Get> nodes exist\n");
  for (const XmlNode get : gets) {
    const std::string type = GetMetaTypeValue(get);
    if (type.empty()) continue;
    const std::string target = GetTargetURI(get.Child("Item"));
    const std::string cmd_id = ChildString(get, "CmdID");
    StatusCommand status(header, "Get", cmd_id);
    status.Element("TargetRef", target).Element("Data", AnswerCode(session));
    AppendCommand(response, header, status);
    if (!IsAuthenticated(session)) continue;

    DebugMessageByLevel(3, "Appending <Results> node...\n");
    XmlWriter results = StartCommand(header, "Results");
    results.Element("MsgRef", header.GetMsgID()).Element("CmdRef", cmd_id);
    WriteDevInfItem(results, type, target);
    AppendServerDevInf(response, header, results, target);
    session.ServerDevInfSent = true;
    DebugMessageByLevel(3, "Finished appending <Results> node.\n");
  }
  DebugMessageByLevel(3, "FINISH processing <Get> nodes\n");
  return !gets.empty();
}

bool ProcessPutNodes(CLIENTSESSION& session, XmlNode sync_body, const SYNCHEADERINFO&, XmlDocument& response,
                     RESPONSE_HEADER& header) {
  DebugMessageByLevel(3, "START processing <Put> node(s)...\n");
  const std::vector<XmlNode> puts = sync_body.Children("Put");
  for (const XmlNode put : puts) {
    const XmlNode item = put.Child("Item");
    const std::string source = GetSourceURI(item);
    if (!put.Child("NoResp")) {
      StatusCommand status(header, "Put", ChildString(put, "CmdID"));
      status.Element("SourceRef", source).Element("Data", AnswerCode(session));
      if (!IsAuthenticated(session)) AppendChallengeOnce(session, status);
      AppendCommand(response, header, status);
    }
    if (!IsAuthenticated(session)) continue;
    TakeClientDevInf(session, item);

    const std::string type = GetMetaTypeValue(put);
    if (session.ServerDevInfSent || type.empty()) continue;
    if (session.DevInfType.empty()) session.DevInfType = type;
    if (session.DevInfURI.empty()) session.DevInfURI = source;
    XmlWriter answer = StartCommand(header, "Put");
    WriteDevInfItem(answer, type, source);
    AppendServerDevInf(response, header, answer, source);
    session.ServerDevInfSent = true;
  }
  DebugMessageByLevel(
      3, puts.empty() ? "FINISH processing <Put> node(s); None exists.\n" : "FINISH processing <Put> node(s).\n");
  return !puts.empty();
}

}  // namespace ombrelin
