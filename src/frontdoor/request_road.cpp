#include "frontdoor/request_road.h"

#include "access/authorization.h"
#include "access/challenges.h"
#include "foundation/debug_log.h"
#include "foundation/errors.h"
#include "foundation/files.h"
#include "frontdoor/early_answers.h"
#include "frontdoor/handler_chain.h"
#include "frontdoor/lifecycle.h"
#include "frontdoor/request_trace.h"
#include "http/configuration.h"
#include "http/logs/connection_status.h"
#include "http/plain_answers.h"
#include "http/reloadable_settings.h"
#include "platform/file_system.h"
#include "platform/process.h"
#include "platform/seen_folders.h"
#include "protocols/syncml/syncml_handler.h"
#include "store/folders/folder_directories.h"
#include "store/folders/store_path.h"

namespace ombrelin {
namespace {

void AddConnection(const OmbrelinConnection& connection, MESSAGECOMMANDPACK& command, int64_t received) {
  if (connection.ClientAddress) command.ClientAddress = connection.ClientAddress;
  if (connection.ServerAddress) command.ServerAddress = connection.ServerAddress;
  if (connection.ServerName) command.ServerName = connection.ServerName;
  if (connection.ConnectionId != 0) command.ConnectionId = connection.ConnectionId;
  command.BytesReceived = received;
}

/// The answer to a bare result.
HandlerReply StandardAnswer(HandlerResult result, const RequestAttributes& attributes, MESSAGECOMMANDPACK& command) {
  switch (result) {
    case HandlerResult::Handled:
    case HandlerResult::HandledBinary:
    case HandlerResult::Pending:
      return result;
    case HandlerResult::Forbidden:
      return TQ_HTTP_Response(&command, kHttpForbidden);
    case HandlerResult::NotImplemented:
      return HTTPMsgGENERIC(command, "HTTP/1.1 503 Not Implemented\r\n");
    case HandlerResult::LoginRequired:
      DebugLog("User %s@%s denied access %s\r\n", command.Mailbox, command.Postoffice, command.Resource.ResourceText);
      // A new challenge to a right login would have the client ask its user for the password again.
      if (command.AuthState == CredentialState::Authenticated) return TQ_HTTP_Response(&command, kHttpForbidden);
      return HTTPAUTH_CHALLENGE(attributes, command);
    case HandlerResult::NotSupported:
      return HTTPMsgGENERIC(command, "HTTP/1.1 501 Not Supported\r\n");
    default:
      // The DAV protocols' refusal would tell an ActiveSync device nothing it can read.
      if (attributes.IsActiveSync) return TQ_HTTP_Response(&command, kHttpBadRequest);
      command.CommandName = "UNKN";
      return HTTPMsgUNKNOWN(command);
  }
}

HandlerReply WithAnswer(HandlerReply reply, const RequestAttributes& attributes, MESSAGECOMMANDPACK& command) {
  if (reply.Text.empty()) reply.Text = StandardAnswer(reply.Result, attributes, command).Text;
  return reply;
}

/// The answer to a refused login: a bare bearer token is asked to negotiate, a right login without rights on the
/// resource is forbidden it, any other caller is asked to log in.
HandlerReply Challenge(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command) {
  if (command.AuthState == CredentialState::BareBearer) return HTTPAUTH_NEGOTIATE(attributes, command);
  if (command.AuthState == CredentialState::Authenticated) return TQ_HTTP_Response(&command, kHttpForbidden);
  return HTTPAUTH_CHALLENGE(attributes, command);
}

/// A refused request is challenged, but anybody who brings no credentials may ask a root what it offers.
HandlerReply AnswerRefused(RequestAttributes& attributes, MESSAGECOMMANDPACK& command) {
  const bool is_root = !attributes.IsActiveSync && !attributes.IsMyFiles && IsRootRequest(attributes.VerbURI);
  // A client whose login failed, or whose nonce is outdated, wants its own view of the root, not a stranger's: it
  // learns of the failure from the challenge.
  if (is_root && command.AuthState == CredentialState::None) {
    MESSAGECOMMANDPACK guest = command;
    ServiceAuth_Clear(guest);
    guest.Grant = AccessGrant::RootGuest;
    attributes.ParseRequest(guest);
    HandlerReply reply = OfferToHandlers(attributes, guest);
    if (reply.IsClaimed()) return WithAnswer(std::move(reply), attributes, guest);
  }
  return Challenge(attributes, command);
}

void CreateMissingFolders(const RequestAttributes& attributes, const MESSAGECOMMANDPACK& command) {
  if (command.AuthState != CredentialState::Authenticated) return;
  const std::string& postoffice = command.Postoffice;
  const bool wants_calendar = attributes.IsCalendarPath || attributes.IsPrincipalCollection ||
                              attributes.IsDAVCalendarsRoot || attributes.IsWebCal || attributes.IsCollection;
  if (wants_calendar) {
    CreateMailboxFolder(postoffice, command.Mailbox, "Calendar");
    CreateMailboxFolder(postoffice, command.Mailbox, "Tasks");
  } else {
    CreateMailboxFolder(postoffice, command.Mailbox, "Deleted Items");
  }
  if (attributes.IsActiveSync && ActiveSyncEnabled()) CreateEssentialMailboxFolders(postoffice, command.TargetMailbox);
  if (attributes.IsMyFiles && HTTPFileRootEnabled()) {
    const auto file_area = BuildStorePath(StoreArea::Files, postoffice, command.Mailbox);
    if (file_area && !FolderExists(*file_area)) CreateDirectories(*file_area);
  }
}

CLIENTCONNECTIONTYPE ConnectionEntry(const MESSAGECOMMANDPACK& command) {
  return {.ConnectionId = command.ConnectionId,
          .ClientAddress = command.ClientAddress,
          .RequestURI = command.RequestURI,
          .Postoffice = command.Postoffice,
          .Mailbox = command.Mailbox,
          .StartTime = command.StartTime,
          .WorkerThreadId = static_cast<int32_t>(command.WorkerThreadId)};
}

HandlerReply AnswerAuthorized(RequestAttributes& attributes, MESSAGECOMMANDPACK& command) {
  const TQ_RESOURCE& resource = command.Resource;
  command.AuthAccount = command.Postoffice;
  command.WorkerThreadId = CurrentThreadId();
  attributes.ParseRequest(command);
  attributes.GetContainerClass(resource.ResourcePostoffice, resource.ResourceMailbox, attributes.FolderPath);
  CreateMissingFolders(attributes, command);
  DebugLog("User %s@%s granted %s access to resource %s\n", command.Mailbox, command.Postoffice, resource.AccessLevel,
           resource.ResourceText);

  std::optional<TrackedConnection> tracked;
  if (GetSessionTracking()) command.SessionConnection = &tracked.emplace(ConnectionEntry(command)).Entry();
  HandlerReply reply = OfferToHandlers(attributes, command);
  command.SessionConnection = nullptr;

  // What lies beyond the handler of a narrow grant takes a login.
  if (!reply.IsClaimed() && command.Grant != AccessGrant::Login) reply.Result = HandlerResult::LoginRequired;
  return WithAnswer(std::move(reply), attributes, command);
}

HandlerReply Answer(MESSAGECOMMANDPACK& command) {
  RequestAttributes attributes;
  attributes.ParseRequest(command);
  if (HandlerReply reply = AnswerEarly(attributes, command); reply.IsClaimed()) return reply;

  // SyncML checks the login that is inside its message.
  if (HandlerReply reply = OfferToHandlers(attributes, command); reply.IsClaimed()) {
    return {HandlerResult::Handled, WithAnswer(std::move(reply), attributes, command).Text};
  }
  if (HandlerReply reply = RedirectWellKnown(attributes, command); reply.IsClaimed()) return reply;

  command.AuthorizationResult = GetResourceAuthorization(attributes, command);
  if (command.AuthorizationResult == AuthResult::ProviderError) return HTTPMsgGENERIC(command, kHttpInternalError);
  if (command.AuthorizationResult == AuthResult::Refused) return AnswerRefused(attributes, command);
  return AnswerAuthorized(attributes, command);
}

/// Whether the grant came from a login, or from the owner's leave for anybody: nothing else may send a large body.
bool MaySendLargeBody(AccessGrant grant) {
  using enum AccessGrant;
  return grant == Login || grant == ActiveSyncLogin || grant == WebCal || grant == AnonymousShare;
}

HandlerReply RefuseLargeBody(const MESSAGECOMMANDPACK& command) {
  return LoggedReply(command, HTTPMsgGENERIC(command, "HTTP/1.1 413 Content Too Large\r\n"));
}

/// The road as far as the login, for a request whose body has not come yet. Unclaimed when the body may follow.
HandlerReply CheckLogin(RequestAttributes& attributes, MESSAGECOMMANDPACK& command) {
  attributes.ParseRequest(command);
  if (HandlerReply reply = AnswerEarly(attributes, command); reply.IsClaimed()) return reply;
  // SyncML's login is inside its message.
  if (SyncMLServer_IsSyncMLRequest(command.RequestURI)) return RefuseLargeBody(command);
  if (HandlerReply reply = RedirectWellKnown(attributes, command); reply.IsClaimed()) return reply;

  command.AuthorizationResult = GetResourceAuthorization(attributes, command);
  if (command.AuthorizationResult == AuthResult::ProviderError) return HTTPMsgGENERIC(command, kHttpInternalError);
  if (command.AuthorizationResult == AuthResult::Refused) return Challenge(attributes, command);
  if (!MaySendLargeBody(command.Grant)) return RefuseLargeBody(command);
  return HandlerResult::NotHandled;
}

/// Only for use inside a catch block.
void ReportRoadFailure() {
  try {
    throw;
  } catch (const ComError& error) {
    DebugMessage(Printf("TQHTTPS: WorkerThread handled a COM error and attempted to continue.\n%s", error.what()));
  } catch (...) {
    constexpr std::string_view kText =
        "TQHTTPS: WorkerThread (PHMFC) handled an exception and attempted to continue.\n";
    RaiseError(EventType::Error, kText);
    DebugMessage(kText);
    ReportCurrentException();
  }
}

/// Runs `go` on the command that `make` gives, with the library held; a failure is reported and answered with 500.
template <typename Make, typename Go>
HandlerReply OnRoad(Make make, const OmbrelinConnection* connection, int64_t received, Go go) {
  try {
    const LibraryUse library;
    const SeenFoldersScope seen_folders;
    MESSAGECOMMANDPACK command = make();
    if (connection) AddConnection(*connection, command, received);
    return go(command);
  } catch (...) {
    ReportRoadFailure();
    return {HandlerResult::Failed, TQ_HTTP_Response(nullptr, kHttpInternalError).Text()};
  }
}

template <typename Go>
HandlerReply OnRoad(std::string_view text, const OmbrelinConnection* connection, Go go) {
  return OnRoad([&] { return InitMessageCommandPack(text); }, connection, std::ssize(text), go);
}

/// An answer whose length is known leaves the connection open for the client's next request, unless the client asked
/// to close it, or the request's own framing is in doubt: a body that did not come whole, or a request that could not
/// be read at all (400). Whatever the handlers wrote of the connection, nothing else depends on it.
void KeepConnectionWhereItCan(const MESSAGECOMMANDPACK& command, HandlerReply& reply) {
  if (reply.Result == HandlerResult::Pending || !command.AllowsKeepAlive() || !command.IsBodyComplete()) return;
  if (std::string_view(reply.Text).substr(0, 12).ends_with(" 400")) return;
  AnnounceKeepAlive(reply.Text);
}

HandlerReply AnswerWhole(MESSAGECOMMANDPACK& command, EventResponseHandler handler, bool has_connection_record) {
  command.Handler = handler;
  TraceRequest(command, has_connection_record);
  HandlerReply reply = Answer(command);
  KeepConnectionWhereItCan(command, reply);
  DebugLogByLevel(kTraceLevel, "TQ-IXXXX: [unknown] Finished request\n");
  return reply;
}

HandlerReply CheckLoginTraced(RequestAttributes& attributes, MESSAGECOMMANDPACK& command, bool has_connection_record) {
  HandlerReply reply = CheckLogin(attributes, command);
  if (reply.IsClaimed()) TraceRequest(command, has_connection_record);
  return reply;
}

}  // namespace

HandlerReply ProcessHTTPMessageFromCPP(std::string_view request, EventResponseHandler handler,
                                       const OmbrelinConnection* connection) {
  return OnRoad(request, connection,
                [&](MESSAGECOMMANDPACK& command) { return AnswerWhole(command, handler, connection != nullptr); });
}

HandlerReply CheckHTTPLoginFromCPP(std::string_view header, const OmbrelinConnection* connection) {
  return OnRoad(header, connection, [&](MESSAGECOMMANDPACK& command) {
    RequestAttributes attributes;
    return CheckLoginTraced(attributes, command, connection != nullptr);
  });
}

HandlerReply BeginRequestFromCPP(std::string_view header, const OmbrelinConnection* connection,
                                 ArrivingRequest& request) {
  request.headers_ = header;
  if (connection) {
    const auto text = [](const char* given) { return std::string(given ? given : ""); };
    request.peer_ = ArrivingRequest::Peer{text(connection->ClientAddress), text(connection->ServerAddress),
                                          text(connection->ServerName), connection->ConnectionId};
  }
  return OnRoad(header, connection, [&](MESSAGECOMMANDPACK& command) {
    RequestAttributes attributes;
    HandlerReply reply = CheckLoginTraced(attributes, command, connection != nullptr);
    if (reply.IsClaimed()) return reply;
    // The folders that the whole request would make first, so that an upload into a new file area can begin there.
    CreateMissingFolders(attributes, command);
    request.stored_ = TakeArrivingBody(command);
    // Grown once, so that a body kept whole is never copied on the way.
    if (!request.stored_) request.body_.reserve(static_cast<size_t>(command.ContentLength));
    return reply;
  });
}

HandlerReply AnswerArrivedRequest(ArrivingRequest& request, EventResponseHandler handler) {
  std::optional<OmbrelinConnection> connection;
  if (const auto& peer = request.peer_) {
    connection = OmbrelinConnection{peer->Client.c_str(), peer->Server.c_str(), peer->Name.c_str(), peer->Id};
  }
  const int64_t arrived = request.stored_ ? request.stored_->Received() : std::ssize(request.body_);
  const auto make = [&] {
    MESSAGECOMMANDPACK command = InitMessageCommandPack(request.headers_, std::move(request.body_), arrived);
    command.StoredBody = request.stored_.get();
    return command;
  };
  HandlerReply reply =
      OnRoad(make, connection ? &*connection : nullptr, std::ssize(request.headers_) + arrived,
             [&](MESSAGECOMMANDPACK& command) { return AnswerWhole(command, handler, connection.has_value()); });
  request.stored_.reset();
  return reply;
}

}  // namespace ombrelin
