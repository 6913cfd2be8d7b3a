/*
 * Turns one SyncML POST into one HTTP answer. SyncML_MsgPOST decodes a WBXML body to XML, parses
 * it and finds the session by source and session id. It then lets the header step and the body
 * step fill a shared response document, which is serialised in the format the request came in. The
 * header step runs first, because the body is processed only when a session exists after it. The
 * session outlives the request, so its use mark is set here and taken off by a scope guard on the
 * way out.
 */
#include "protocols/syncml/message_road.h"

#include "formats/wbxml/syncml_codec.h"
#include "foundation/debug_log.h"
#include "foundation/strings.h"
#include "foundation/xml_document.h"
#include "http/configuration.h"
#include "http/logs/log_text.h"
#include "http/transaction_dump.h"
#include "protocols/syncml/commands/body_commands.h"
#include "protocols/syncml/sessions/client_session.h"
#include "protocols/syncml/sessions/message_header.h"
#include "protocols/syncml/sessions/message_nodes.h"
#include "protocols/syncml/sessions/session_manager.h"
#include "protocols/syncml/stores/anchors.h"

namespace ombrelin {
namespace {

constexpr std::string_view kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
constexpr std::string_view kBareRoot = "<SyncML>";

/// "xml", "wbxml" or empty, from the request's Content-Type.
std::string_view DataFormatOf(std::string_view content_type) {
  // The order of the two tests is free: the text with "+wbxml" does not contain "+xml", so neither
  // format can be taken for the other.
  if (ContainsNoCase(content_type, "vnd.syncml+xml")) return "xml";
  if (ContainsNoCase(content_type, "vnd.syncml+wbxml")) return "wbxml";
  return {};
}

/// Marks the session as worked on for the length of the request.
class SessionUse {
 public:
  // The constructor marks nothing; SyncML_MsgPOST sets InUse itself, and the destructor clears it
  // and stamps the time that idle expiry counts from.
  explicit SessionUse(const std::shared_ptr<CLIENTSESSION>& session) : session_(session) {}
  SessionUse(const SessionUse&) = delete;
  SessionUse& operator=(const SessionUse&) = delete;
  ~SessionUse() {
    if (!session_) return;
    session_->InUse = false;
    session_->LastUsedTime = SyncMLServer_GetCurrentEpochTime();
  }

 private:
  // A reference to the caller's pointer, not a copy: the destructor acts on whatever session the
  // variable holds at the end, which may be none. The variable must outlive this object.
  const std::shared_ptr<CLIENTSESSION>& session_;
};

// Runs on every request that has a session, so the answer's format follows the current message and
// not the one that opened the session.
void TakeRequestAttributes(CLIENTSESSION& session, const MESSAGECOMMANDPACK& command, std::string_view content_type) {
  session.ContentType = content_type;
  session.DataFormat = DataFormatOf(content_type);
  session.ClientKind = session.Response.ClientKind = command.ClientKind;
}

/// The versions that a WBXML request was written in, which its answer is written in too.
struct WbxmlVersions {
  std::string Wbxml;
  std::string SyncML;
};

/// The response document as the client is to receive it, by the format that it spoke.
std::string ResponseBody(const XmlDocument& response, const CLIENTSESSION* session, std::string_view ver_dtd,
                         const std::optional<WbxmlVersions>& wbxml, HTTP_Debug& dump) {
  std::string xml = response.Xml(XmlReader::Client);
  // Without a session neither branch is taken, and the bare XML goes out with no namespace or
  // declaration. With one, a VerDTD of 1.2 gives the namespace SYNCML:SYNCML1.2. The root is
  // replaced before the declaration is inserted, because the replacement counts from position 0.
  if (session && session->DataFormat == "xml" && xml.starts_with(kBareRoot)) {
    xml.replace(0, kBareRoot.size(), Concat("<SyncML xmlns=\"SYNCML:SYNCML", ver_dtd, "\">"));
    xml.insert(0, kXmlDeclaration);
    DebugLogByLevel(3, "Response SyncML Message (XML): %s\n", xml);
  } else if (session && session->DataFormat == "wbxml") {
    DebugLogByLevel(3, "Response SyncML Message (XML): %s\n", xml);
    dump.Dump("Response-Body-POST", xml, "XML");
    // The fallback serves a session whose Content-Type names vnd.syncml+wbxml without
    // "application/" in front: DataFormatOf accepts that, but the request was not decoded, so no
    // versions were noted.
    const WbxmlVersions versions = wbxml.value_or(WbxmlVersions{"1.2", std::string(ver_dtd)});
    return SYNCML_ConvertXML_To_WBXML(xml, versions.Wbxml, versions.SyncML);
  }
  return xml;
}

/// The label of the answer: the type of the format that the client spoke, or else what it sent.
std::string ResponseContentType(const CLIENTSESSION& session) {
  const std::string type =
      session.DataFormat.empty() ? session.ContentType : Concat("application/vnd.syncml+", session.DataFormat);
  return Concat(type, "; charset=utf-8");
}

}  // namespace

void HTTPAppendSyncMLStandardHeaders(const MESSAGECOMMANDPACK& command, HttpResponse& response) {
  response.Server().Date();
  if (command.ClientKind != ClientFamily::ZideOne) {
    response.Header("Expires", "Mon, 01 Jan 1999 00:00:00 GMT");
    response.Header("Pragma", "no-cache").Header("Cache-Control", "no-cache");
  }
  response.ConnectionClose();
}

HandlerReply SyncML_MsgPOST(MESSAGECOMMANDPACK& command) {
  DebugMessageByLevel(3, "===== START processing SyncML POST data... =====\n");
  HTTP_Debug dump(SYNCML_LogDIR(), SYNCML_LogTransactions());
  // Dumped before decoding, so the record shows the body in the form it arrived in, less what the
  // two filters take out.
  dump.Dump("Request-Body-POST", WithoutCredentials(command.Headers) + WithoutSyncMLCredentials(command.Body), "WBXML");

  const std::string content_type = command.Header("Content-Type").value_or("");
  std::optional<WbxmlVersions> wbxml;
  if (ContainsNoCase(content_type, "application/vnd.syncml+wbxml")) {
    auto decoded = ConvertWBXML_To_XML(command.Body);
    if (!decoded) return HttpResponse(kHttpBadRequest).StandardHeaders(command).ConnectionClose();
    // From here on the body is XML whichever format came in. That the answer must be WBXML is
    // remembered by `content_type`, a copy taken earlier, and by `wbxml`.
    command.Body = std::move(decoded->Xml);
    wbxml = WbxmlVersions{std::move(decoded->WbxmlVersion), std::move(decoded->SyncMLVersion)};
    DebugLogByLevel(3, "Received SyncML Request Message: %s\n", WithoutSyncMLCredentials(command.Body));
  }
  if (!MSXML_CreateDOMInstance("FAILED to create DOM instance!")) return HandlerResult::Failed;
  const auto request = XmlDocument::Parse(command.Body);
  if (!request || request->Root().Name() != "SyncML") {
    DebugLogByLevel(10,
                    "FAILED to load the SyncML Request Message! (XML is invalid) - Aborting Synchronisation!!... "
                    "Data:%s\n",
                    WithoutSyncMLCredentials(command.Body));
    return HttpResponse(kHttpBadRequest).StandardHeaders(command).ConnectionClose();
  }

  // The skeleton is built before any processing, because the header and body steps are both handed
  // this document to add to.
  XmlDocument response("SyncML");
  response.Root().AppendChild("SyncHdr");
  response.Root().AppendChild("SyncBody");
  const XmlNode sync_header = request->Root().Child("SyncHdr");
  const XmlNode sync_body = request->Root().Child("SyncBody");
  const std::string ver_dtd = ChildString(sync_header, "VerDTD");
  // Source "IMEI:12" with session id 7 gives "IMEI:12-7", so two devices that pick the same
  // session id stay apart.
  const std::string key = Concat(GetSourceURI(sync_header), "-", ChildString(sync_header, "SessionID"));

  RESPONSE_HEADER header;
  std::shared_ptr<CLIENTSESSION> session = ClientSessionMgr().GetClientSession(key);
  // Declared after `session`, so it is destroyed first, while the pointer it refers to still
  // exists.
  const SessionUse use(session);
  if (session) session->InUse = true;
  if (sync_header) ProcessSyncMLHdr(session, command, sync_header, response, header);
  if (session) {
    // Set again, so that a session that `session` holds only since the header step is marked as
    // well.
    session->InUse = true;
    TakeRequestAttributes(*session, command, content_type);
  }
  if (sync_body && session) ProcessSyncMLBody(*session, command, sync_body, response, header);

  // The HTTP status is 200 even when no session came out of the header step; the outcome is then
  // told by the SyncML document alone.
  HttpResponse answer(kHttpOk);
  HTTPAppendSyncMLStandardHeaders(command, answer);
  if (session) answer.Header("Content-Type", ResponseContentType(*session));
  answer.Body(ResponseBody(response, session.get(), ver_dtd, wbxml, dump));
  dump.Dump("Response-Headers-POST", answer.HeaderText(), "TXT");
  // A WBXML answer is dumped twice: as XML in ResponseBody before encoding, and here as sent.
  dump.Dump("Response-Body-POST", answer.BodyText(), "WBXML");
  DebugMessageByLevel(3, "Response SyncML Message appended to HTTP Response successfully! Awaiting send...\n");
  DebugMessageByLevel(3, "===== FINISH processing SyncML POST data =====\n");
  return answer;
}

}  // namespace ombrelin
