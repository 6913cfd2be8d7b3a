// The commands of a message's `SyncBody`, taken by kind in a fixed order: `Status`, `Results`, `Get`, `Put`,
// `Alert`, `Map`, then the client's `Sync` commands; then the server's own changes and `Final`. Each command is
// answered with its status; a session that has not logged in gets 401 or 407 and changes nothing.
#pragma once

#include <string_view>

#include "foundation/xml_document.h"
#include "http/request_record.h"

namespace ombrelin {

class CLIENTSESSION;
struct RESPONSE_HEADER;
struct SYNCHEADERINFO;

/// Processes the body and closes the message.
void ProcessSyncMLBody(CLIENTSESSION& session, MESSAGECOMMANDPACK& command, XmlNode sync_body, XmlDocument& response,
                       RESPONSE_HEADER& header);

/// The command processing of the body, with `info` filled from the request's header.
void ParseSyncMLBodyRequest(CLIENTSESSION& session, MESSAGECOMMANDPACK& command, XmlNode sync_body,
                            XmlDocument& response, RESPONSE_HEADER& header, SYNCHEADERINFO& info);

// Each is true when the body held commands of its kind.
bool ProcessStatusNodes(CLIENTSESSION& session, XmlNode sync_body, const SYNCHEADERINFO& info);
bool ProcessResultNodes(CLIENTSESSION& session, XmlNode sync_body, XmlDocument& response, RESPONSE_HEADER& header);
bool ProcessGetNodes(CLIENTSESSION& session, XmlNode sync_body, const SYNCHEADERINFO& info, XmlDocument& response,
                     RESPONSE_HEADER& header);
bool ProcessPutNodes(CLIENTSESSION& session, XmlNode sync_body, const SYNCHEADERINFO& info, XmlDocument& response,
                     RESPONSE_HEADER& header);
bool ProcessAlertNodes(CLIENTSESSION& session, MESSAGECOMMANDPACK& command, XmlNode sync_body,
                       const SYNCHEADERINFO& info, XmlDocument& response, RESPONSE_HEADER& header);
bool ProcessMapNodes(CLIENTSESSION& session, XmlNode sync_body, const SYNCHEADERINFO& info, XmlDocument& response,
                     RESPONSE_HEADER& header);

/// The data of a status to a command of a session that has not logged in: "401" or "407".
std::string_view UnauthorisedStatus(const CLIENTSESSION& session);

/// Appends the challenge to a status while none has been sent in the session, and marks it sent.
void AppendChallengeOnce(CLIENTSESSION& session, XmlWriter& status);

}  // namespace ombrelin
