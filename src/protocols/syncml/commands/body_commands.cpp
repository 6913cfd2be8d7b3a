#include "protocols/syncml/commands/body_commands.h"

#include "foundation/debug_log.h"
#include "foundation/strings.h"
#include "protocols/syncml/commands/client_changes.h"
#include "protocols/syncml/sessions/client_session.h"
#include "protocols/syncml/sessions/message_header.h"
#include "protocols/syncml/sessions/message_nodes.h"
#include "protocols/syncml/sessions/response_body.h"
#include "protocols/syncml/sessions/session_response.h"

namespace ombrelin {

std::string_view UnauthorisedStatus(const CLIENTSESSION& session) {
  return session.AuthResult == SyncMLAuth::Invalid ? "401" : "407";
}

void AppendChallengeOnce(CLIENTSESSION& session, XmlWriter& status) {
  if (session.ChallengeSent) return;
  status.Markup(kSyncMLChallenge);
  session.ChallengeSent = true;
}

void ParseSyncMLBodyRequest(CLIENTSESSION& session, MESSAGECOMMANDPACK& command, XmlNode sync_body,
                            XmlDocument& response, RESPONSE_HEADER& header, SYNCHEADERINFO& info) {
  info.ParseHeader(sync_body.Parent().Child("SyncHdr"));
  if (sync_body.Child("Final") || !HasDescendant(sync_body, "MoreData")) session.ClientChunkPending = false;

  ProcessStatusNodes(session, sync_body, info);
  ProcessResultNodes(session, sync_body, response, header);
  ProcessGetNodes(session, sync_body, info, response, header);
  ProcessPutNodes(session, sync_body, info, response, header);
  ProcessAlertNodes(session, command, sync_body, info, response, header);
  ProcessMapNodes(session, sync_body, info, response, header);
  if (ProcessSyncNodes(session, sync_body, response, command, header)) {
    session.ServerSendPhase = sync_body.Child("Final") && !session.ClientChunkPending;
  }
}

void ProcessSyncMLBody(CLIENTSESSION& session, MESSAGECOMMANDPACK& command, XmlNode sync_body, XmlDocument& response,
                       RESPONSE_HEADER& header) {
  DebugMessageByLevel(3, "START processing <SyncBody> node...\n");
  SYNCHEADERINFO info;
  ParseSyncMLBodyRequest(session, command, sync_body, response, header, info);

  SESSION_RESPONSE& server = session.Response;
  server.UsedBytes = static_cast<std::int32_t>(response.Xml().size());
  if (session.ServerSendPhase) {
    DebugMessageByLevel(3, "Preparing server Sync (modifications) data to be sent to client device...\n");
    if (!server.MessageFull) PrepareSyncData(session, info);
    AppendServerChanges(session, info, response, header);
  }

  // A client that has more to send (its package goes on in the next message, or an item in chunks) hears no `Final`,
  // and neither does one that has more server changes to come.
  const bool client_done = sync_body.Child("Final") && !session.ClientChunkPending;
  const bool server_done = session.ServerSendPhase && server.FinalPending && !session.ClientChunkPending;
  if ((client_done || server_done) && !server.MessageFull) {
    AppendToSyncBody(response, "<Final/>");
    server.FinalPending = false;
  }
  DebugMessageByLevel(3, "FINISH processing <SyncBody> node\n");
}

}  // namespace ombrelin
