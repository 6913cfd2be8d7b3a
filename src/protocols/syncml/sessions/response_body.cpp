#include "protocols/syncml/sessions/response_body.h"

#include "foundation/debug_log.h"
#include "http/transaction_dump.h"
#include "platform/paths.h"
#include "protocols/syncml/sessions/message_header.h"

namespace ombrelin {
namespace {

/// Where a fragment that could not be appended is kept for the administrator.
constexpr std::string_view kErrorFolder = "C:\\SyncML";

XmlNode SyncBodyOf(XmlDocument& response) {
  XmlNode root = response.Root();
  XmlNode body = root.Child("SyncBody");
  return body ? body : root.AppendChild("SyncBody");
}

}  // namespace

XmlWriter& MetInfElement(XmlWriter& xml, std::string_view name, std::string_view text) {
  return xml.Open(name).Attribute("xmlns", kMetInfNamespace).Text(text).Close();
}

XmlNode AppendToSyncBody(XmlDocument& response, std::string_view xml) {
  const auto fragment = XmlDocument::Parse(xml);
  if (!fragment) {
    DebugLog("Failed to append XML content to response <SyncBody> node. Aborting sync!\n%s\n", xml);
    WriteDumpFile(JoinPath(kErrorFolder, "Error.xml"), xml);
    return {};
  }
  return SyncBodyOf(response).AppendCopy(fragment->Root());
}

XmlNode AppendCommand(XmlDocument& response, RESPONSE_HEADER& header, XmlWriter& command) {
  const XmlNode appended = AppendToSyncBody(response, command.Finish());
  header.AdvanceCmdID();
  return appended;
}

StatusCommand::StatusCommand(const RESPONSE_HEADER& header, std::string_view command, std::string_view command_ref)
    : XmlWriter(XmlReader::Store) {
  Open("Status");
  Element("CmdID", header.GetCmdID());
  Element("MsgRef", header.GetMsgID());
  Element("CmdRef", command_ref);
  Element("Cmd", command);
}

XmlWriter StartCommand(const RESPONSE_HEADER& header, std::string_view command) {
  XmlWriter xml(XmlReader::Store);
  xml.Open(command).Element("CmdID", header.GetCmdID());
  return xml;
}

}  // namespace ombrelin
