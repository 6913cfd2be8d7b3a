// The header of a SyncML message: the server's answering header, the session it belongs to, and the login that it
// carries in its `Cred`.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/xml_document.h"
#include "http/request_record.h"

namespace ombrelin {

class CLIENTSESSION;

/// The numbering of one response. Every command or status appended takes `CmdID` and then advances it once.
struct RESPONSE_HEADER {
  std::int32_t CmdID = 1;
  std::int32_t MsgID = 1;  ///< the request's, or 1 when it has none or 0

  std::int32_t GetCmdID() const { return CmdID; }
  std::int32_t GetMsgID() const { return MsgID; }
  void SetCmdID(std::int32_t id) { CmdID = id; }
  void SetMsgID(std::int32_t id) { MsgID = id; }
  std::int32_t AdvanceCmdID() { return ++CmdID; }
};

/// What the request's `SyncHdr` names.
struct SYNCHEADERINFO {
  std::string SourceURI;  ///< the device id
  std::string TargetURI;  ///< the server URI that the client addressed
  std::string SessionID;
  std::string VerDTD;           ///< "1.1" or "1.2"
  std::string DeviceSessionID;  ///< SourceURI "-" SessionID: the session key

  void ParseHeader(XmlNode sync_header);
};

/// The outcome of a login inside a message.
enum class SyncMLAuth { Invalid = 0, Authenticated = 1, Missing = 2 };

/// Builds the response's `SyncHdr`, finds or creates the session, and checks the `Cred`. `session` may be null on
/// entry, and is null on return when the message belongs to no session.
void ProcessSyncMLHdr(std::shared_ptr<CLIENTSESSION>& session, MESSAGECOMMANDPACK& command, XmlNode sync_header,
                      XmlDocument& response, RESPONSE_HEADER& header);

/// The header's `Cred`: the login, its status, and the session's mailbox.
void ProcessSyncMLHdrCred(std::shared_ptr<CLIENTSESSION>& session, MESSAGECOMMANDPACK& command, XmlNode sync_header,
                          XmlDocument& response, RESPONSE_HEADER& header);

/// Checks a `Cred` element: basic credentials only. Missing for no element, no data, an empty user or another scheme
/// (MD5 among them); Invalid for credentials that the login check refuses. A refusal is logged and counted in the
/// abuse register. A granted login fills the record's mailbox and postoffice.
SyncMLAuth AuthenticateCred(XmlNode cred, MESSAGECOMMANDPACK& command);

/// The session's standing, as every command that carries no `Cred` of its own sees it.
SyncMLAuth AuthenticateSession(const CLIENTSESSION* session);

}  // namespace ombrelin
