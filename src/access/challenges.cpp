/*
 * Builds the 401 answers that tell a client how to log in. Both entry points work out a realm from
 * the request's attributes, add a challenge for each scheme that they offer and the configuration
 * allows, and hand the response to Send for the debug output and the logged reply.
 * HTTPAUTH_CHALLENGE is the general answer with all three schemes, while HTTPAUTH_NEGOTIATE is a
 * smaller one without Digest. The realm is quoted once by the entry point, and the helpers insert
 * it as it is.
 */
#include "access/challenges.h"

#include "access/digest_login.h"
#include "foundation/debug_log.h"
#include "foundation/strings.h"
#include "http/configuration.h"
#include "http/logs/log_text.h"
#include "http/plain_answers.h"
#include "platform/process.h"

namespace ombrelin {
namespace {

constexpr std::string_view kAccessDenied = "HTTP/1.1 401 Access Denied\r\n";
constexpr std::string_view kChallengeHeader = "WWW-Authenticate";
constexpr std::string_view kCalendarRealm = "TQCALDAV";
constexpr std::string_view kMailRealm = "TQHTTPMail";
constexpr std::string_view kBearerChallenge = R"(Bearer client_id="00000002-0000-0ff1-ce00-000000000000", )"
                                              R"(trusted_issuers="00000001-0001-0000-c000-000000000000@*")";

// The fallback for requests whose attributes do not name a mailbox and its domain; otherwise
// GetRequestRealm ignores it.
std::string_view DefaultRealm(const RequestAttributes& attributes, const MESSAGECOMMANDPACK& command) {
  const bool is_calendar = attributes.IsFullyQualifiedRoot || attributes.IsDAVAddressBooksRoot ||
                           attributes.IsEntryPoint() || attributes.IsWebCal || attributes.IsPrincipal ||
                           DAV_IsRootFolderRequest(command.RequestURI, Concat(kTasksDirectory, "/"));
  return is_calendar ? kCalendarRealm : kMailRealm;
}

/// "po/jo" for jo's resources, and "po/al@jo" when it is al who asks, so that a client keeps the logins apart.
std::string GetRequestRealm(const RequestAttributes& attributes, const MESSAGECOMMANDPACK& command,
                            std::string_view default_realm) {
  if (attributes.LoginName.empty() || attributes.LoginDomain.empty()) {
    const std::string note = Concat("Unable to detect resource settings for: ", LogField(command.RequestURI), "\r\n");
    WriteDebugger(note);
    WriteStandardOutput(note);
    return std::string(default_realm);
  }
  // The caller's name goes into the realm only after a login that succeeded, as when al's password
  // was right but jo's resource is closed to him. After a failed login the realm is plain "po/jo".
  const bool is_visitor =
      command.AuthState == CredentialState::Authenticated && !EqualsNoCase(command.Mailbox, attributes.LoginName);
  // Lower case gives "PO/Jo" and "po/jo" the same realm, so a client does not see two different
  // ones for the same mailbox.
  return ToLower(Concat(attributes.LoginDomain, "/", is_visitor ? command.Mailbox + "@" : "", attributes.LoginName));
}

std::string DigestChallenge(std::string_view quoted_realm, const MESSAGECOMMANDPACK& command) {
  // "stale" makes a client try again with the new nonce instead of asking its user for the password.
  return Concat("Digest Realm=", quoted_realm, ",nonce=", QuoteHeaderParameter(GetMD5TimeStamp_Nonce()),
                command.AuthState == CredentialState::StaleNonce ? ",stale=true" : "");
}

void AddSoapHeaders(HttpResponse& response) {
  if (AllowSoapAutodiscovery()) response.Header("X-SOAP-Enabled", "True").Header("X-WSSecurity-Enabled", "True");
}

HandlerReply Send(const MESSAGECOMMANDPACK& command, const HttpResponse& response) {
  DebugMessage(response.Text());
  return LoggedReply(command, response);
}

}  // namespace

HandlerReply HTTPAUTH_CHALLENGE(const RequestAttributes& attributes, const MESSAGECOMMANDPACK& command) {
  WriteStandardOutput("CHALLENGE CLIENT FOR AUTHENTICATION\r\n");
  const std::string realm =
      QuoteHeaderParameter(GetRequestRealm(attributes, command, DefaultRealm(attributes, command)));
  // The answer has no body and closes the connection, so the client sends its login on a new one.
  HttpResponse response(kAccessDenied);
  response.StandardHeaders(command).ConnectionClose().ContentLength(0);
  // Each allowed scheme gets a header of its own under the same name, and the client picks one
  // that it supports. Digest and Basic share the same realm.
  if (AllowTokenAuthentication()) response.Header(kChallengeHeader, kBearerChallenge);
  if (AllowDigestAuthentication()) response.Header(kChallengeHeader, DigestChallenge(realm, command));
  if (AllowBasicAuthentication()) response.Header(kChallengeHeader, "Basic Realm=" + realm);
  AddSoapHeaders(response);
  return Send(command, response.DavTrailer());
}

HandlerReply HTTPAUTH_NEGOTIATE(const RequestAttributes& attributes, const MESSAGECOMMANDPACK& command) {
  // The mail realm is the fallback here whatever the request's path, unlike in HTTPAUTH_CHALLENGE.
  const std::string realm = QuoteHeaderParameter(GetRequestRealm(attributes, command, kMailRealm));
  HttpResponse response(kAccessDenied);
  // "no-store" keeps caches from holding on to the answer. The JSON content type is sent although
  // the body is empty, and the standard headers and the DAV trailer are left out.
  response.ConnectionClose()
      .Header("Cache-Control", "no-store")
      .ContentLength(0)
      .Header("Content-Type", "application/json;charset=UTF-8");
  if (AllowTokenAuthentication()) response.Header(kChallengeHeader, kBearerChallenge);
  if (AllowBasicAuthentication()) response.Header(kChallengeHeader, "Basic realm=" + realm);
  AddSoapHeaders(response);
  return Send(command, response);
}

}  // namespace ombrelin
