#include "protocols/syncml/sessions/device_info.h"

#include <algorithm>

#include "foundation/debug_log.h"
#include "foundation/files.h"
#include "foundation/strings.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "protocols/syncml/sessions/client_session.h"
#include "protocols/syncml/sessions/device_data.h"
#include "protocols/syncml/sessions/response_body.h"
#include "protocols/syncml/stores/syncml_paths.h"

namespace ombrelin {
namespace {

std::optional<XmlDocument> ReadDocument(std::string_view path) {
  const auto text = path.empty() ? std::nullopt : GetFileContents(path);
  return text ? XmlDocument::Parse(*text) : std::nullopt;
}

bool WriteText(std::string_view path, std::string_view text) {
  CreateDirectories(GetParentFromPath(path));
  return SetFileContents(path, text);
}

/// The stored document with the data stores of `incoming` that it lacks, by their `SourceRef`.
std::string MergedDevInf(XmlDocument& stored, const XmlDocument& incoming) {
  XmlNode root = stored.Root();
  const std::vector<XmlNode> known = stored.SelectAll("//DataStore");
  for (const XmlNode store : incoming.SelectAll("//DataStore")) {
    const auto source = store.ChildText("SourceRef");
    if (!source) continue;
    const bool present = std::ranges::any_of(known, [&](XmlNode old) { return old.ChildText("SourceRef") == source; });
    if (!present) root.AppendCopy(store);
  }
  return stored.Xml(XmlReader::Store);
}

/// The preferred receive type's `CTType` or `VerCT` for a client database.
std::optional<std::string> PreferredReceive(CLIENTSESSION& session, std::string_view ver_dtd,
                                            std::string_view client_uri, XmlDocument& response, RESPONSE_HEADER& header,
                                            std::string_view field) {
  DevInfCap query(session.DeviceID);
  if (query.BindDevInf(DeviceDataMgr().GetDevInfoAsXML(session.Device()))) {
    for (const XmlNode store : query.DevInfNode.SelectAll(".//DataStore")) {
      if (!EqualsNoCase(store.ChildText("SourceRef").value_or(""), client_uri)) continue;
      return store.Child("Rx-Pref").ChildText(field);
    }
  }
  if (!session.DevInfRequested) {
    RequestClientDevInf(response, session.DataFormat, ver_dtd, header);
    session.DevInfRequested = true;
  }
  return std::nullopt;
}

}  // namespace

bool DevInfCap::BindDevInf(std::string_view xml) {
  Document.reset();
  DevInfNode = CTCapNode = {};
  CTCapDocument.reset();
  VerDTD.clear();
  XML.clear();
  if (xml.empty()) return false;
  Document = XmlDocument::Parse(xml);
  XmlNode devinf = !Document                             ? XmlNode()
                   : Document->Root().Name() == "DevInf" ? Document->Root()
                                                         : Document->Select("//DevInf");
  if (!devinf) {
    Document.reset();
    return false;
  }
  DevInfNode = devinf;
  XML = xml;
  VerDTD = devinf.ChildText("VerDTD").value_or("");
  return true;
}

bool SaveDevInfToDisk(const DeviceIdentity& device, std::string_view xml, bool overwrite) {
  const std::string path = SyncMLServer_GetDevInfFilePath(device.Postoffice, device.Mailbox, device.DeviceId);
  if (path.empty()) return false;
  if (!overwrite && FileExists(path)) return true;
  auto stored = FileExists(path) ? ReadDocument(path) : std::nullopt;
  const auto incoming = XmlDocument::Parse(xml);
  if (stored && incoming) return WriteText(path, MergedDevInf(*stored, *incoming));
  return WriteText(path, xml);
}

void SaveServerDevInf(std::string_view devinf_uri, std::string_view xml) {
  std::string_view name;
  if (devinf_uri == "./devinf11") name = "Server_11";
  if (devinf_uri == "./devinf12") name = "Server_12";
  if (name.empty()) return;
  const std::string path = SyncMLServer_GetServerDevInfFilePath(name);
  if (!FileExists(path)) WriteText(path, xml);
}

void RequestClientDevInf(XmlDocument& response, std::string_view data_format, std::string_view ver_dtd,
                         RESPONSE_HEADER& header) {
  std::string_view target;
  if (ver_dtd == "1.1") target = "./devinf11";
  if (ver_dtd == "1.2") target = "./devinf12";
  XmlWriter get = StartCommand(header, "Get");
  {
    const auto meta = get.Nest("Meta");
    MetInfElement(get, "Type", Concat("application/vnd.syncml-devinf+", data_format));
  }
  {
    const auto item = get.Nest("Item");
    const auto target_scope = get.Nest("Target");
    get.Element("LocURI", target);
  }
  AppendCommand(response, header, get);
}

std::optional<std::string> GetSupportedContentType(CLIENTSESSION& session, std::string_view ver_dtd,
                                                   std::string_view client_uri, XmlDocument& response,
                                                   RESPONSE_HEADER& header) {
  return PreferredReceive(session, ver_dtd, client_uri, response, header, "CTType");
}

std::optional<std::string> GetSupportedContentTypeVersion(CLIENTSESSION& session, std::string_view ver_dtd,
                                                          std::string_view client_uri, XmlDocument& response,
                                                          RESPONSE_HEADER& header) {
  return PreferredReceive(session, ver_dtd, client_uri, response, header, "VerCT");
}

MovedInstances MovedInstancesOfStore(const CLIENTSESSION& session, SyncMessageClass message_class,
                                     std::string_view client_uri) {
  std::string type;
  DevInfCap query(session.DeviceID);
  if (query.BindDevInf(DeviceDataMgr().GetDevInfoAsXML(session.Device()))) {
    for (const XmlNode store : query.DevInfNode.SelectAll(".//DataStore")) {
      if (EqualsNoCase(store.ChildText("SourceRef").value_or(""), client_uri)) {
        type = store.Child("Rx-Pref").ChildText("CTType").value_or("");
      }
    }
  }
  return SyncMLServer_GetMovedInstances(message_class, type);
}

}  // namespace ombrelin
