/*
 * Handles the header of an incoming SyncML message: answers it, finds or starts the client's
 * session and settles who is logged in. ProcessSyncMLHdr writes the response header and then takes
 * one of three routes: credentials go to ProcessSyncMLHdrCred, a first message without them gets a
 * new session and a challenge, and a later one relies on the session passed in. Each route appends
 * one status for the header. The mailbox that a login yields is kept in the session and copied
 * from there into the command of later messages.
 */
#include "protocols/syncml/sessions/message_header.h"

#include "access/credentials.h"
#include "foundation/base64.h"
#include "foundation/debug_log.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "protocols/syncml/sessions/client_session.h"
#include "protocols/syncml/sessions/device_data.h"
#include "protocols/syncml/sessions/message_nodes.h"
#include "protocols/syncml/sessions/response_body.h"
#include "protocols/syncml/sessions/session_manager.h"
#include "protocols/syncml/stores/syncml_paths.h"

namespace ombrelin {
namespace {

constexpr std::string_view kSizeKey = "Services\\HTTPMAIL\\SyncML";

/// What the header of a request names.
struct RequestHeader {
  std::string VerDTD;
  std::string SessionID;
  std::int32_t MsgID = 1;
  std::string SourceURI;
  std::string SourceName;
  std::string TargetURI;

  explicit RequestHeader(XmlNode sync_header)
      : VerDTD(ChildString(sync_header, "VerDTD")),
        SessionID(ChildString(sync_header, "SessionID")),
        SourceURI(GetSourceURI(sync_header)),
        SourceName(ChildString(sync_header.Child("Source"), "LocName")),
        TargetURI(GetTargetURI(sync_header)) {
    // A number that is not positive counts as 1, and 1 marks a first message, which starts a new
    // session.
    const std::int32_t number = ToInt(ChildString(sync_header, "MsgID"));
    MsgID = number > 0 ? number : 1;
  }

  // The client chooses the session id, so the device's URI goes before it to keep two devices
  // apart: "phone" with session 7 gives "phone-7".
  std::string Key() const { return Concat(SourceURI, "-", SessionID); }
};

/// A size that the server advertises, written to the settings with its default when missing.
std::uint32_t AdvertisedSize(std::string_view name, std::uint32_t fallback) {
  // The test is for presence, not for value, so a stored 0 is returned as it is.
  if (const auto value = GetRegistryWord(kSizeKey, name)) return *value;
  SetRegistryWord(kSizeKey, name, fallback);
  return fallback;
}

void AppendTextChild(XmlNode parent, std::string_view name, std::string_view text) {
  parent.AppendChild(name).SetText(text);
}

// The SyncML DTD fixes the order of these children, so a new one has to go in its proper place.
// Source and target change sides, because the answer goes back to the sender.
void WriteResponseHeader(XmlNode response_header, const RequestHeader& request) {
  AppendTextChild(response_header, "VerDTD", request.VerDTD);
  AppendTextChild(response_header, "VerProto", Concat("SyncML/", request.VerDTD));
  AppendTextChild(response_header, "SessionID", request.SessionID);
  AppendTextChild(response_header, "MsgID", std::to_string(request.MsgID));
  XmlNode target = response_header.AppendChild("Target");
  AppendTextChild(target, "LocURI", request.SourceURI);
  if (!request.SourceName.empty()) AppendTextChild(target, "LocName", request.SourceName);
  AppendTextChild(response_header.AppendChild("Source"), "LocURI", request.TargetURI);
  // Repeats the URI that the client used, so that its next message comes to the same place.
  AppendTextChild(response_header, "RespURI", request.TargetURI);
  XmlNode meta = response_header.AppendChild("Meta");
  for (auto [name, fallback] : {std::pair{"MaxMsgSize", 25000u}, std::pair{"MaxObjSize", 500000u}}) {
    XmlNode size = meta.AppendChild(name);
    size.SetAttribute("xmlns", kMetInfNamespace);
    size.SetText(std::to_string(AdvertisedSize(name, fallback)));
  }
}

void AppendHeaderStatus(XmlDocument& response, RESPONSE_HEADER& header, const RequestHeader& request,
                        std::string_view code, bool challenge) {
  // "0" is SyncML's reference for the header, which has no command number of its own. The
  // challenge has to stand before Data, again by the DTD's order.
  StatusCommand status(header, "SyncHdr", "0");
  status.Element("TargetRef", request.TargetURI).Element("SourceRef", request.SourceURI);
  if (challenge) status.Markup(kSyncMLChallenge);
  status.Element("Data", code);
  AppendCommand(response, header, status);
}

/// A session of its own for a device's session key, in the map.
std::shared_ptr<CLIENTSESSION> StartSession(const RequestHeader& request) {
  auto session = std::make_shared<CLIENTSESSION>();
  session->DeviceID = request.SourceURI;
  session->DeviceName = request.SourceName;
  session->Response.DeviceID = request.SourceURI;
  // A restart uses the same key as before, so callers must go on with the returned pointer and not
  // with the session they held.
  ClientSessionMgr().AddClientSession(request.Key(), session);
  return session;
}

/// The session of the key, unless this is a session's first message, which always starts afresh.
std::shared_ptr<CLIENTSESSION>& FindOrStartSession(std::shared_ptr<CLIENTSESSION>& session,
                                                   const RequestHeader& request) {
  const bool fresh = !session || request.MsgID == 1;
  DebugLogByLevel(3, fresh ? "Creating new client connection (%s)\n" : "Using existing client connection (%s)\n",
                  request.Key());
  // `session` is input and output: the caller's own pointer is replaced, and the reference
  // returned is that same pointer.
  if (fresh) session = StartSession(request);
  return session;
}

/// The device's record, read from its file or made, once the session knows its mailbox.
void LoadDeviceRecord(CLIENTSESSION& session) {
  // A failed or missing login neither reads nor creates a record.
  if (session.AuthResult != SyncMLAuth::Authenticated) return;
  LoadDeviceDataFromDisk(session);
  if (!DeviceDataMgr().SyncMLDeviceDataPackExists(session.Device())) {
    // The disk gave no record either, so anchors still held by the session have nothing behind
    // them and are reset before the new record is made.
    session.ResetSyncAnchors();
    DeviceDataMgr().GetOrCreate(session.Device());
  }
}

// With a type, only "syncml:auth-basic" passes and the format is not looked at. Without one,
// Format must be a MetInf element that reads "b64".
bool IsBasicCred(XmlNode cred, std::string_view type) {
  const XmlNode format = cred.Child("Meta").Child("Format");
  if (type.empty()) return IsSyncMLMetInfo(format) && format.Text() == "b64";
  return type == "syncml:auth-basic";
}

}  // namespace

void SYNCHEADERINFO::ParseHeader(XmlNode sync_header) {
  SourceURI = GetSourceURI(sync_header);
  TargetURI = GetTargetURI(sync_header);
  SessionID = ChildString(sync_header, "SessionID");
  VerDTD = ChildString(sync_header, "VerDTD");
  // The same form as RequestHeader::Key, under which StartSession adds sessions to the map; the
  // two have to change together.
  DeviceSessionID = Concat(SourceURI, "-", SessionID);
}

// Separates a login that cannot be read from one that is refused: an absent, unsupported or
// undecodable one is Missing, which the caller answers with 407, and only a refusal by
// ValidateCredential is Invalid, answered with 401.
SyncMLAuth AuthenticateCred(XmlNode cred, MESSAGECOMMANDPACK& command) {
  if (!cred) return SyncMLAuth::Missing;
  // A basic login without a type is taken as the default scheme; MD5 and the rest are not offered.
  if (!IsBasicCred(cred, GetMetaTypeValue(cred))) return SyncMLAuth::Missing;
  const XmlNode data = cred.Child("Data");
  if (!data) return SyncMLAuth::Missing;
  const std::string encoded(Trim(data.Text()));
  const auto decoded = FromBase64(encoded);
  // An empty text or one made of colons only, such as the ":" of a blank name and password, counts
  // as no login.
  if (!decoded || decoded->find_first_not_of(':') == npos) return SyncMLAuth::Missing;
  // The text goes on still encoded, in the form of an HTTP Basic credential; the decoded copy
  // serves only the check above. After a granted login the caller reads the mailbox from
  // `command`.
  const AuthResult result = ValidateCredential(Concat("Basic ", encoded), command, kHTTPMailService);
  return result == AuthResult::Granted ? SyncMLAuth::Authenticated : SyncMLAuth::Invalid;
}

// No session at all counts as Invalid, not as Missing.
SyncMLAuth AuthenticateSession(const CLIENTSESSION* session) {
  return session ? session->AuthResult : SyncMLAuth::Invalid;
}

void ProcessSyncMLHdrCred(std::shared_ptr<CLIENTSESSION>& session, MESSAGECOMMANDPACK& command, XmlNode sync_header,
                          XmlDocument& response, RESPONSE_HEADER& header) {
  DebugMessageByLevel(3, "START Processing <Cred> node in SyncHdr...\n");
  const RequestHeader request(sync_header);
  FindOrStartSession(session, request);
  // A session that goes on has its id set again in both places, as StartSession does for a new
  // one.
  session->DeviceID = session->Response.DeviceID = request.SourceURI;

  const SyncMLAuth result = AuthenticateCred(sync_header.Child("Cred"), command);
  DebugLogByLevel(3, "Processed credentials (%d)\n", static_cast<int>(result));
  std::string_view code = "407";
  if (result == SyncMLAuth::Authenticated) {
    // What a session learnt belongs to its mailbox: another login starts afresh.
    const bool other_mailbox = !session->Mailbox.empty() && (!EqualsNoCase(session->Mailbox, command.Mailbox) ||
                                                             !EqualsNoCase(session->Postoffice, command.Postoffice));
    // A session without a mailbox yet does not count as another's, and a difference in case alone
    // does not either. The new session takes over the same key.
    if (other_mailbox) session = StartSession(request);
    session->Mailbox = command.Mailbox;
    session->Postoffice = command.Postoffice;
    session->AuthResult = SyncMLAuth::Authenticated;
    code = "212";
    DebugMessageByLevel(3, "Authentication Credentials - VALID!\n");
    CreateSpecialFolders(GetMailRootDirectory(), session->Postoffice, session->Mailbox);
  } else {
    command.Mailbox.clear();
    session->AuthResult = result;
    code = result == SyncMLAuth::Invalid ? "401" : "407";
    DebugMessageByLevel(3, result == SyncMLAuth::Invalid ? "Authentication Credentials - INVALID\n"
                                                         : "Authentication Credentials - MISSING\n");
  }
  // Has to follow the lines that store the login's result and mailbox, since it acts only on an
  // authenticated session.
  LoadDeviceRecord(*session);
  AppendHeaderStatus(response, header, request, code, false);
  DebugMessageByLevel(3, "FINISH processing <Cred> node in SyncHdr\n");
}

void ProcessSyncMLHdr(std::shared_ptr<CLIENTSESSION>& session, MESSAGECOMMANDPACK& command, XmlNode sync_header,
                      XmlDocument& response, RESPONSE_HEADER& header) {
  DebugMessageByLevel(3, "START processing <SyncHdr> node...\n");
  const RequestHeader request(sync_header);
  // Set before any status is built, because each StatusCommand is made from `header`.
  header.SetMsgID(request.MsgID);
  // The response must already hold a SyncHdr element, which is filled here and not created.
  XmlNode response_header = response.Root().Child("SyncHdr");
  WriteResponseHeader(response_header, request);

  if (sync_header.Child("Cred")) {
    DebugMessageByLevel(3, "Found Authentication Credentials in <SyncHdr> node\n");
    ProcessSyncMLHdrCred(session, command, sync_header, response, header);
  } else if (request.MsgID == 1) {
    DebugMessageByLevel(3, "No Authentication Credentials provided in <SyncHdr>\n");
    // MsgID is 1 on this route, so this starts a new session whatever was passed in, and an
    // earlier login does not carry over.
    FindOrStartSession(session, request);
    session->AlertsChecked = false;
    session->AuthResult = SyncMLAuth::Missing;
    session->ChallengeSent = true;
    session->ServerSendPhase = session->ChunkBufferActive = session->ClientChunkPending = false;
    AppendHeaderStatus(response, header, request, "407", true);
  } else {
    // A message of a session that nobody knows (or that expired) is asked to log in.
    AppendHeaderStatus(response, header, request, session ? "200" : "407", !session);
  }

  if (session) {
    // The pair is filled from the session only while the command has no post office, so what a
    // login in this message put there is kept.
    if (command.Postoffice.empty()) {
      command.Mailbox = session->Mailbox;
      command.Postoffice = session->Postoffice;
    }
  } else {
    DebugMessageByLevel(3, "Client connection not found.\n");
    // Without a session the command is left with no mailbox, whatever it held before.
    command.Mailbox.clear();
    command.Postoffice.clear();
  }

  const XmlNode max_size = sync_header.Child("Meta").Child("MaxMsgSize");
  // Comes after the login because that may have loaded or made the record looked up here. A size
  // of 10000 goes to both the record and the session's Response; a size of zero or less, or a
  // missing record, leaves both as they were.
  if (session && max_size && session->AuthResult == SyncMLAuth::Authenticated && ToInt(max_size.Text()) > 0) {
    if (const auto record = DeviceDataMgr().GetSyncMLDeviceDataPack(session->Device())) {
      const std::int32_t size = ToInt(max_size.Text());
      record->SetMaxMsgSize(size);
      session->Response.MaxMsgSize = size;
    }
  }
  DebugMessageByLevel(3, "FINISH processing <SyncHdr> node\n");
}

}  // namespace ombrelin
