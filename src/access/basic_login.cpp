/*
 * Checks a Basic login, from the encoded header to a finished LoginAttempt. The credentials are
 * split into mailbox, target, account and password, and a cache hit settles the matter at once.
 * Otherwise the account is resolved to a postoffice, the provider checks the password, the right
 * to the service is tested, and so is the right to act for another mailbox. The BasicLogin is
 * passed along and its Account is rewritten on the way, so the order of these steps matters.
 */
#include "access/basic_login.h"

#include "access/credential_cache.h"
#include "access/digests.h"
#include "access/service_access.h"
#include "foundation/base64.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "http/configuration.h"
#include "providers/domains.h"
#include "providers/logins.h"
#include "store/folders/folder_access.h"
#include "store/folders/store_path.h"

namespace ombrelin {
namespace {

struct BasicLogin {
  // The one who logs in and whose password is checked; TargetMailbox is the one whose store is
  // worked on. They are the same without impersonation.
  std::string Mailbox;
  std::string TargetMailbox;
  std::string Account;  ///< A postoffice, a mail domain, or empty.
  std::string Password;
};

BasicLogin PopulateCredentialsFromBasic(std::string_view credentials) {
  const std::string decoded = FromBase64(GetDelimitedItemEx(credentials, " ", 2).value_or("")).value_or("");
  const auto parts = SplitOnce(decoded, ":");
  // Text that does not decode or has no ":" gives an empty login, which is later refused for its
  // empty password.
  if (!parts) return {};
  const auto [user, password] = *parts;

  std::string_view mailbox = user;
  std::string_view account;
  // The "@" is tried before the slashes, and the two forms name mailbox and account in opposite
  // order.
  if (const auto address = SplitOnce(user, "@")) {
    std::tie(mailbox, account) = *address;
  } else if (const auto path = SplitOnce(user, Contains(user, "/") ? "/" : "\\")) {
    std::tie(account, mailbox) = *path;
  }
  std::string_view target = mailbox;
  // "al|jo@po" has already lost its "@po" here, and the rest becomes mailbox "al" and target "jo".
  // While impersonation is not allowed, "al|jo" stays one mailbox name.
  if (const auto pair = SplitOnce(mailbox, "|"); pair && AllowMailboxImpersonation()) std::tie(mailbox, target) = *pair;
  // An empty target, as in "al|", falls back to the mailbox. The parts are views into the decoded
  // text, so they are copied before it goes away.
  return {std::string(mailbox), std::string(target.empty() ? mailbox : target), std::string(account),
          std::string(password)};
}

/// The postoffice that an account stands for.
std::string ResolvePostofficeFromDomain(std::string account) {
  if (account.empty()) account = GetDefaultPostoffice();
  // A name without a dot is taken for a postoffice as it stands. A dotted one is looked up as a
  // mail domain and kept unchanged if unknown.
  if (!Contains(account, ".")) return account;
  const auto domain = SMTPDomainGet(account);
  return domain ? domain->Postoffice : account;
}

/// Checks the password and the right to the service, and puts the provider's postoffice into the login.
AuthResult ValidateProviderCredentials(BasicLogin& login, std::string_view service) {
  const std::string user = login.Account.empty() ? login.Mailbox : Concat(login.Mailbox, "@", login.Account);
  // What does not fit is refused: cut short, it could be somebody else's.
  if (user.size() > kMaxLoginTextLength || login.Password.size() > kMaxLoginTextLength) return AuthResult::Refused;
  if (login.Password.empty() || !IsValidStoreName(login.Mailbox)) return AuthResult::Refused;

  const LoginAnswer answer = LoginValidate({.UserName = user, .Password = login.Password, .Account = login.Account});
  // A provider that fails is reported apart from a wrong password.
  if (answer.Result == LoginResult::Error) return AuthResult::ProviderError;
  if (answer.Result != LoginResult::Valid) return AuthResult::Refused;
  // The provider's account must be in place before the service check, and later the share check
  // and the cache entry, which all use it.
  login.Account = answer.Login.Account;
  const bool allowed =
      HasAccessToService(login.Account, login.Mailbox, service) && answer.Login.Status == kLoginEnabled;
  return allowed ? AuthResult::Granted : AuthResult::Refused;
}

bool MayActAsTarget(const BasicLogin& login) {
  return EqualsNoCase(login.Mailbox, login.TargetMailbox) ||
         MAPI_GetMailboxResourceAccessLevel(login.Account, login.Mailbox, login.TargetMailbox, "").Level ==
             ShareLevel::Full;
}

LoginAttempt Outcome(AuthResult result, const BasicLogin& login) {
  // The digest is made for failures that came with a password, since the abuse register uses such
  // digests to recognise a repeated one.
  return {.Result = result,
          .State = result == AuthResult::Granted ? CredentialState::Authenticated : CredentialState::Unusable,
          .Mailbox = login.Mailbox,
          .Postoffice = login.Account,
          .TargetMailbox = login.TargetMailbox,
          .PasswordDigest =
              result == AuthResult::Granted || login.Password.empty() ? std::string() : KeyedDigest(login.Password)};
}

}  // namespace

LoginAttempt CheckBasicCredentials(std::string_view credentials, std::string_view service) {
  BasicLogin login = PopulateCredentialsFromBasic(credentials);
  // The login is parsed beforehand because a hit supplies just the account name. A hit skips the
  // provider, service and share checks, which is why an entry is added below only after all three
  // have passed.
  if (const auto cached = CredentialCache().FindCredentialEntry(credentials, service)) {
    login.Account = cached->AccountName;
    return Outcome(AuthResult::Granted, login);
  }

  login.Account = ResolvePostofficeFromDomain(login.Account);
  const AuthResult result = ValidateProviderCredentials(login, service);
  if (result != AuthResult::Granted) return Outcome(result, login);
  if (!MayActAsTarget(login)) return Outcome(AuthResult::Refused, login);
  CredentialCache().CacheEntry_Add(login.Account, credentials, service);
  return Outcome(AuthResult::Granted, login);
}

}  // namespace ombrelin
