// What the check of one scheme's credentials found.
#pragma once

#include <string>

#include "http/request_record.h"

namespace ombrelin {

struct LoginAttempt {
  AuthResult Result = AuthResult::Refused;
  CredentialState State = CredentialState::None;
  /// Who logged in or, after a refusal, the names that were tried: anything that a client may send.
  std::string Mailbox{};
  std::string Postoffice{};
  std::string TargetMailbox{};
  /// A keyed digest of the password that was tried, where the scheme sends one: never the password itself.
  std::string PasswordDigest{};
};

}  // namespace ombrelin
