// The record that one request travels in: what the client sent, who it is, and what it may reach.
// A record belongs to the thread that serves its request and ends with that call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ombrelin {

struct CLIENTCONNECTIONTYPE;
class ArrivingBody;

/// A longer header block counts as none.
inline constexpr std::size_t kMaxHeaderBlockLength = 4095;

/// The client's family, told by its User-Agent.
enum class ClientFamily {
  Unknown = 0,
  Lightning = 1,
  Sunbird = 2,
  ZideOne = 3,
  Apple = 4,
  FunambolBlackBerry = 5,
  FunambolAndroid = 6,
  Rim = 7,
};

/// The area of the URL scheme that a URI lies in.
enum class URLPrefixKind {
  None = 0,
  WebCal = 1,
  Calendar = 2,
  AddressBook = 3,
  Principals = 4,  ///< Also "/dav/".
};

/// The verdict on credentials, or on a request as a whole.
enum class AuthResult { ProviderError = -1, Refused = 0, Granted = 1 };

/// How the last check of credentials ended.
enum class CredentialState {
  None = 0,
  Authenticated = 1,
  Unusable = 2,
  DigestFailed = 3,
  BearerToken = 4,  ///< A token was presented; none is ever accepted.
  BareBearer = 5,   ///< The client asks how to get a token.
  StaleNonce = 6,   ///< A right Digest response to a nonce that is no longer good.
};

/// On what ground a request may go on. Each handler is offered only the grounds that it serves.
enum class AccessGrant {
  NotAsked,         ///< Credentials have not been looked at yet.
  RootGuest,        ///< None, but the URL is a root, which anyone may ask about.
  Login,            ///< A login that may use the "HTTPMail" service: all but ActiveSync.
  ActiveSyncLogin,  ///< A login that may use the "ActiveSync" service.
  Autodiscover,     ///< None, where Autodiscover needs none.
  WebCal,           ///< None, for a published calendar.
  AnonymousShare,   ///< None, for a folder shared with "{$ANONYMOUS}".
};

/// The store resource that a request is authorised for. Handlers open this folder, never one that
/// they take from the URL themselves.
struct TQ_RESOURCE {
  std::string ResourceMailbox;
  std::string ResourcePostoffice;
  /// In the store's coding, without a leading slash: "Calendar", "Work/Team", "$VCFROOT", "Inbox$",
  /// "Outbox$" or "$FILEROOT/Letters". Empty for an address-book home, a principal and WebCal.
  std::string ResourceFolder;
  /// "SF:postoffice/mailbox/folder"; empty when the request needs no resource.
  std::string ResourceText;
  /// "F" full, "R" read, empty none; a share may hold other letters.
  std::string AccessLevel;
  URLPrefixKind ResourceKind = URLPrefixKind::None;

  bool HasAccess() const { return !AccessLevel.empty(); }
  bool HasFullAccess() const { return AccessLevel.starts_with('F'); }
};

/// The item that a handler is working on.
struct RequestedItem {
  std::string Folder;
  std::string ItemId;
};

/// Tells the host that the answer held back under `id` is ready; answers 0 if the client has gone.
using EventResponseHandler = std::int32_t (*)(const char* id);

/// One request.
struct MESSAGECOMMANDPACK {
  // What the client sent.
  std::string Headers;             ///< From the request line up to and including the empty line.
  std::string RequestURI;          ///< As sent: not decoded, with its query.
  std::string Body;                ///< What arrived, and at most ContentLength bytes.
  std::int64_t ContentLength = 0;  ///< As announced, else the length of the body.
  /// The body instead, where the handler began to store it as it arrived; `Body` is then empty. Not owned.
  ArrivingBody* StoredBody = nullptr;
  std::string HostName;
  ClientFamily ClientKind = ClientFamily::Unknown;

  // What the host knows.
  std::string ClientAddress;
  std::string ServerAddress;
  std::string ServerName;
  std::int64_t ConnectionId = 0;  ///< A name for logs, never a socket.
  EventResponseHandler Handler = nullptr;

  // Who is asking. The names are empty without a login, and safe as path segments with one.
  std::string Mailbox;  ///< "{$ANONYMOUS}" for a folder shared with everybody.
  std::string Postoffice;
  std::string TargetMailbox;  ///< Mailbox, unless the login impersonates another.
  std::string AuthAccount;    ///< The postoffice as the provider confirmed it.
  std::string AuthScheme;
  std::string Country;  ///< Of the client's address, when known.
  CredentialState AuthState = CredentialState::None;

  // What it may reach.
  AuthResult AuthorizationResult = AuthResult::Refused;
  AccessGrant Grant = AccessGrant::NotAsked;
  TQ_RESOURCE Resource;
  RequestedItem ItemData;

  // For the logs and the connection status.
  std::string CommandName;  ///< A handler sets it to the method that it serves.
  std::string ServiceTag;
  std::string QueryText;
  std::string DeviceText;       ///< The ActiveSync device id.
  std::int64_t StartTime = 0;   ///< Seconds since 1970.
  std::int64_t StartClock = 0;  ///< Milliseconds on the monotonic clock.
  std::int64_t BytesSent = 0;
  std::int64_t BytesReceived = 0;
  std::int64_t WorkerThreadId = 0;
  /// The request's entry in the connection status while it has one; not owned.
  const CLIENTCONNECTIONTYPE* SessionConnection = nullptr;

  /// The value of the first header called `name` (any case, no colon), without surrounding blanks.
  std::optional<std::string> Header(std::string_view name) const;

  /// Whether the request line begins with `method`, in any case.
  bool HasMethod(std::string_view method) const;

  /// Whether the client lets the connection stay open after the answer: HTTP/1.1 unless it says "close", HTTP/1.0
  /// only when it asks for "keep-alive".
  bool AllowsKeepAlive() const;

  /// False when less arrived than "Content-Length:" announced; such a body must not be stored.
  bool IsBodyComplete() const;
};

/// The record of a raw HTTP request, with everything that the client sent, the start times and the
/// calling thread's id as connection id. Never fails: text without an empty line has no headers.
MESSAGECOMMANDPACK InitMessageCommandPack(std::string_view request);

/// The same for a request whose header block came apart from its body: `body` is what the record keeps of it, and
/// `arrived` how many bytes of body came in all, which is more where a handler stored them as they came.
MESSAGECOMMANDPACK InitMessageCommandPack(std::string_view headers, std::string body, std::int64_t arrived);

/// Forgets who is asking and what was granted.
void ServiceAuth_Clear(MESSAGECOMMANDPACK& command);

/// The two words of a request line.
struct RequestVerb {
  std::string_view Verb;
  std::string_view URI;  ///< Without its double quotes, if it had any.
};

/// Splits the first line of a header block. The views point into `headers`.
RequestVerb CrackRequestVerb(std::string_view headers);

/// The text before the first blank, if it is 1 to 19 characters long.
std::optional<std::string_view> GetHTTPVerb(std::string_view headers);

/// The text between " HTTP/" and the end of its line, if it is at most 10 characters long.
std::optional<std::string_view> GetHTTPVersion(std::string_view headers);

/// Whether the client has to be told not to cache answers.
bool AgentRequiresRefresh(const MESSAGECOMMANDPACK& command);

/// Whether the client expects items to keep the URIs that it gave them.
bool PreserveURIs(const MESSAGECOMMANDPACK& command);

}  // namespace ombrelin
