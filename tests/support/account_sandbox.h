// A sandbox whose mail server knows some people.
#pragma once

#include <string>
#include <string_view>

#include "providers/options.h"
#include "support/sandbox.h"

namespace ombrelin {

/// A `Sandbox` with an account database and loaded providers. It has three mailboxes, without folders:
///
///     mailbox  postoffice  address            display name
///     jo       po          jo@example.test    Jo Smith
///     al       po          al@example.test    (none)
///     eve      other       eve@other.test     (none)
///
/// More are made, and these changed, through "providers/sqlite/account_admin.h".
class AccountSandbox : public Sandbox {
 public:
  explicit AccountSandbox(std::string_view settings = {});
  ~AccountSandbox();

  /// The password of one of the three: its name and "-secret".
  static std::string Password(std::string_view mailbox);

  /// Sets an option: `Set(OptionScope::Mailbox, "po/jo", "ActiveSync", "0")`.
  static void Set(OptionScope scope, std::string_view scope_text, std::string_view name, std::string_view value);
};

}  // namespace ombrelin
