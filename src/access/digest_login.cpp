/*
 * Verifies a Digest login by computing the response that the password would give and comparing it
 * with the client's. CheckDigestCredentials parses the parameters, fetches the account's password
 * from the provider, checks the account and its right to the service, then the response, and last
 * the nonce. Nonces are not stored: NonceIssuedAt rebuilds one from the tick count inside it, and
 * so serves both to issue and to verify them.
 */
#include "access/digest_login.h"

#include "access/digests.h"
#include "access/service_access.h"
#include "foundation/printf.h"
#include "foundation/strings.h"
#include "http/configuration.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "providers/logins.h"
#include "store/folders/store_path.h"

namespace ombrelin {
namespace {

constexpr size_t kSignatureBytes = 16;

struct DigestParameters {
  std::string UserName;
  std::string Realm;
  std::string Nonce;
  std::string URI;
  std::string Qop;
  std::string ClientNonce;
  std::string NonceCount;
  std::string Response;
};

DigestParameters ParseParameters(std::string_view credentials) {
  auto pairs = GetNamedProperyMap(FindAfterSubString(credentials, " ").value_or(""), ',');
  return {pairs["username"], pairs["realm"],  pairs["nonce"], pairs["uri"],
          pairs["qop"],      pairs["cnonce"], pairs["nc"],    pairs["response"]};
}

/// "<" process id "." tick count "." signature "@" host name ">".
std::string NonceIssuedAt(int64_t tick) {
  const std::string stamp = Printf("%u.%ld", CurrentProcessId(), tick);
  const std::string signature = ConvertBinaryToHexString(KeyedDigest(stamp).substr(0, kSignatureBytes));
  return Concat("<", stamp, ".", signature, "@", ComputerName(), ">");
}

bool NonceIsGood(std::string_view nonce) {
  // With process id 42 and tick count 5000 a nonce starts with "<42.5000.", so item 2 is the tick.
  // Rebuilding the whole nonce from it makes a changed tick, another process id or another run's
  // key show up as a difference.
  const int64_t issued = ToInt64(GetDelimitedItemEx(nonce, ".", 2).value_or(""));
  return SecretsAreEqual(nonce, NonceIssuedAt(issued)) &&
         Milliseconds(TickCount() - issued) < Seconds(GetDigestNonceTimeOut());
}

/// Nothing for an unknown qop.
std::optional<std::string> ExpectedResponse(const DigestParameters& digest, std::string_view password,
                                            const MESSAGECOMMANDPACK& command) {
  // The hash takes the password in clear, so the provider has to hand it out instead of merely
  // confirming it.
  const std::string ha1 = GetMD5String(Concat(digest.UserName, ":", digest.Realm, ":", password));
  std::string request = Concat(GetHTTPVerb(command.Headers).value_or("GET"), ":", digest.URI);
  if (digest.Qop.empty()) return GetMD5String(Concat(ha1, ":", digest.Nonce, ":", GetMD5String(request)));

  if (digest.Qop == "auth-int") {
    // With "auth-int" the body's hash joins the method and the URI, so a changed body changes the
    // response.
    request += ":" + GetMD5String(command.Body);
  } else if (digest.Qop != "auth") {
    return std::nullopt;
  }
  return GetMD5String(Concat(ha1, ":", digest.Nonce, ":", digest.NonceCount, ":", digest.ClientNonce, ":", digest.Qop,
                             ":", GetMD5String(request)));
}

LoginAnswer GetLoginPassword(const std::string& user) {
  if (user.empty() || user.size() > kMaxLoginTextLength) return {};
  return LoginGet({.UserName = user, .Status = kLoginEnabled, .Password = {}, .Account = {}});
}

bool ProvesPassword(const DigestParameters& digest, const LOGINTYPE& login, const MESSAGECOMMANDPACK& command) {
  const auto expected = ExpectedResponse(digest, login.Password, command);
  // An account without a password is refused, since anyone could compute the response for an empty
  // one. The URI is compared because the hash covers just the parameter: without this, a response
  // made for one URL would pass at another.
  return !login.Password.empty() && digest.URI == command.RequestURI && expected &&
         SecretsAreEqual(*expected, digest.Response);
}

}  // namespace

std::string GetMD5TimeStamp_Nonce() { return NonceIssuedAt(TickCount()); }

LoginAttempt CheckDigestCredentials(std::string_view credentials, const MESSAGECOMMANDPACK& command,
                                    std::string_view service) {
  const DigestParameters digest = ParseParameters(credentials);
  LoginAttempt attempt{.State = CredentialState::DigestFailed};
  // Until the provider answers, these are the names as the client sent them, kept for the log and
  // the abuse register.
  attempt.Mailbox = TerminateAtChar(digest.UserName, '@');
  attempt.Postoffice = FindAfterSubString(digest.UserName, "@").value_or("");

  const auto [result, login] = GetLoginPassword(digest.UserName);
  if (result == LoginResult::Error) attempt.Result = AuthResult::ProviderError;
  if (result != LoginResult::Valid) return attempt;
  attempt.Mailbox = TerminateAtChar(login.UserName, '@');
  attempt.Postoffice = login.Account;
  attempt.TargetMailbox = attempt.Mailbox;

  const bool allowed = IsValidStoreName(attempt.Mailbox) && login.Status == kLoginEnabled &&
                       HasAccessToService(attempt.Postoffice, attempt.Mailbox, service);
  if (!allowed || !ProvesPassword(digest, login, command)) return attempt;

  // Judged last, so StaleNonce goes only to a client that has proved the password, and an expired
  // nonce is not counted as abuse.
  if (NonceIsGood(digest.Nonce)) {
    attempt.Result = AuthResult::Granted;
    attempt.State = CredentialState::Authenticated;
  } else {
    attempt.State = CredentialState::StaleNonce;
  }
  return attempt;
}

}  // namespace ombrelin
