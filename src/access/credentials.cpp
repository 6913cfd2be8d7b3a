/*
 * Decides whether one request may log in and writes the outcome into its record.
 * ValidateCredential turns blocked addresses away first, has CheckScheme pass the credentials to
 * the check for their scheme, and then puts a granted login through AdmitLocation. A refusal goes
 * to ReportRefusal for the log and the abuse register; a provider error goes to neither. Unless
 * access is granted, InvalidateCredentials clears the record's mailbox.
 */
#include "access/credentials.h"

#include "access/abuse_register.h"
#include "access/basic_login.h"
#include "access/country_filter.h"
#include "access/digest_login.h"
#include "access/geoip.h"
#include "foundation/debug_log.h"
#include "foundation/errors.h"
#include "foundation/strings.h"
#include "http/configuration.h"
#include "http/logs/debug_log_target.h"
#include "http/logs/log_text.h"
#include "http/logs/login_locations.h"

namespace ombrelin {
namespace {

constexpr std::string_view kLoginAccess = "Login-HTTP";
constexpr int kRefusalLogLevel = 5;
constexpr int kRefusalEventLevel = 7;
constexpr size_t kMaxLoggedNameLength = 127;

// Both Bearer states come back with the default result, Refused: the word "Bearer" alone asks for
// a token where token authentication is on, while "Bearer abc" is a token. A scheme that is
// unknown or switched off falls through to Refused with state None.
LoginAttempt CheckScheme(std::string_view credentials, const MESSAGECOMMANDPACK& command, std::string_view service) {
  if (EqualsNoCase(command.AuthScheme, "Bearer")) {
    const bool asks_for_token = AllowTokenAuthentication() && !Contains(credentials, " ");
    return {.State = asks_for_token ? CredentialState::BareBearer : CredentialState::BearerToken};
  }
  if (EqualsNoCase(command.AuthScheme, "Digest") && AllowDigestAuthentication()) {
    return CheckDigestCredentials(credentials, command, service);
  }
  if (EqualsNoCase(command.AuthScheme, "Basic") && AllowBasicAuthentication()) {
    return CheckBasicCredentials(credentials, service);
  }
  return {};
}

/// Records where a login with the right password came from, and tells whether it may come from there.
bool AdmitLocation(const LoginAttempt& attempt, MESSAGECOMMANDPACK& command) {
  if (!command.ClientAddress.empty()) {
    // A country already in the record is kept. One that cannot be found stays empty, which the
    // country filter permits.
    if (command.Country.empty()) {
      command.Country = GetIPGeoData(command.ClientAddress).value_or(GeoIPResult{}).CountryCode;
    }
    // Recorded before the filter is asked, so a login from a refused country is on record too.
    RecordClientAccess(command.Country, command.ClientAddress, attempt.Postoffice, attempt.Mailbox, kLoginAccess);
  }
  return IsCountryPermitted(command.Country, attempt.Postoffice, attempt.Mailbox, kLoginAccess);
}

std::string LoggableName(std::string_view name) { return LogField(name.substr(0, kMaxLoggedNameLength)); }

void LogRefusal(const LoginAttempt& attempt, const MESSAGECOMMANDPACK& command) {
  if (GetDebugEnabled() == DebugTarget::None || DebugLoggingLevel() < kRefusalLogLevel) return;
  std::string who = attempt.Mailbox.empty() ? "Unknown User" : LoggableName(attempt.Mailbox);
  if (!attempt.Mailbox.empty() && !attempt.Postoffice.empty()) who = LoggableName(attempt.Postoffice) + "/" + who;
  if (!command.ClientAddress.empty()) who += " from " + command.ClientAddress;
  const std::string text = Printf("TQ-IXXXX: [%ld] Invalid credentials supplied or account denied access for %s\r\n",
                                  command.ConnectionId, who);
  DebugMessage(text);
  if (DebugLoggingLevel() >= kRefusalEventLevel) RaiseError(EventType::Error, text);
}

void ReportRefusal(const LoginAttempt& attempt, const MESSAGECOMMANDPACK& command) {
  // Asking for a token, or for a fresh nonce, is part of logging in.
  if (attempt.State == CredentialState::BareBearer || attempt.State == CredentialState::StaleNonce) return;
  LogRefusal(attempt, command);
  // A refused token is logged but not counted against the address.
  if (attempt.State == CredentialState::BearerToken) return;
  AbuseRegister_AddEntry(command.ClientAddress, "[HTTP]", LoggableName(attempt.Mailbox),
                         LoggableName(attempt.Postoffice), attempt.PasswordDigest);
}

void InvalidateCredentials(MESSAGECOMMANDPACK& command) {
  command.Mailbox.clear();
  command.TargetMailbox.clear();
  if (!GetAccountBindingMode()) command.Postoffice.clear();
  command.AuthState = CredentialState::Unusable;
}

}  // namespace

AuthResult ValidateCredential(std::string_view credentials, MESSAGECOMMANDPACK& command, std::string_view service) {
  command.AuthScheme = TerminateAtChar(credentials, ' ');
  // Comes ahead of the scheme check, so a blocked address costs no password check and learns
  // nothing from one.
  if (AbuseRegister_IsBlocked(command.ClientAddress)) {
    LogRefusal({}, command);
    InvalidateCredentials(command);
    return AuthResult::Refused;
  }

  LoginAttempt attempt = CheckScheme(credentials, command, service);
  if (attempt.Result == AuthResult::Granted && !AdmitLocation(attempt, command)) {
    // From here on the right password from a refused country is a refusal like a wrong one, logged
    // and counted.
    attempt.Result = AuthResult::Refused;
    attempt.State = CredentialState::Unusable;
  }
  if (attempt.Result == AuthResult::Refused) ReportRefusal(attempt, command);

  if (attempt.Result == AuthResult::Granted) {
    command.Mailbox = attempt.Mailbox;
    command.TargetMailbox = attempt.TargetMailbox;
    command.Postoffice = attempt.Postoffice;
    command.AuthAccount = attempt.Postoffice;
  } else {
    // Survives the next call only in account binding mode, which keeps the postoffice.
    command.Postoffice = LoggableName(attempt.Postoffice);
    InvalidateCredentials(command);
  }
  // Has to follow InvalidateCredentials, which sets Unusable: the caller is to see states such as
  // StaleNonce or BareBearer.
  command.AuthState = attempt.State;
  return attempt.Result;
}

}  // namespace ombrelin
