// The authentication provider: who may log in, and with which password.
#pragma once

#include <cstddef>
#include <string>

namespace ombrelin {

/// The longest user name, and the longest password, that a login can have.
inline constexpr std::size_t kMaxLoginTextLength = 63;

/// The `Status` of a login that may be used.
inline constexpr int kLoginEnabled = 1;

/// A login, as asked for and as answered.
struct LOGINTYPE {
  /// Asked: "mailbox@postoffice", "mailbox@domain", or a bare mailbox of `Account` (without one, of the default
  /// postoffice), in any letter case. Answered: "mailbox@postoffice", spelt as the provider holds it.
  std::string UserName{};
  /// Answered: `kLoginEnabled`, or anything else for a login that is switched off.
  int Status = -1;
  std::string Password{};
  /// The postoffice. Answered as the provider resolved and spells it.
  std::string Account{};
};

enum class LoginResult {
  Error = -1,   ///< The provider failed: nothing is known about the login.
  Refused = 0,  ///< Unknown user, wrong password, or no provider.
  Valid = 1,
};

struct LoginAnswer {
  LoginResult Result = LoginResult::Refused;
  /// Filled only when the result is `Valid`. The caller still has to test its `Status`.
  LOGINTYPE Login{};
};

/// What an authentication provider supplies. See "providers/provider_set.h" for the rules all providers share.
class LoginProvider {
 public:
  virtual ~LoginProvider() = default;

  /// `Valid` when the user exists and the password is theirs.
  virtual LoginAnswer LoginValidate(const LOGINTYPE& login) = 0;

  /// `Valid`, with the user's password in the answer, when the user exists.
  virtual LoginAnswer LoginGet(const LOGINTYPE& login) = 0;
};

/// Checks a user name and password with the loaded provider. Never throws: a failure is the result `Error`.
LoginAnswer LoginValidate(const LOGINTYPE& login);

/// Looks a user up, password included, as Digest authentication needs it. Never throws: a failure is `Error`.
LoginAnswer LoginGet(const LOGINTYPE& login);

}  // namespace ombrelin
