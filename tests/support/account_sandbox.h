// A sandbox whose mail server knows some people. It is all in this header, so that the test programs of the layers
// above the providers in the house never have to link them.
#pragma once

#include <string>
#include <string_view>

#include "foundation/errors.h"
#include "providers/options.h"
#include "providers/provider_set.h"
#include "providers/sqlite/account_admin.h"
#include "providers/sqlite/sqlite_providers.h"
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
  explicit AccountSandbox(std::string_view settings = {}) : Sandbox(settings) {
    CreateAccountDatabase();
    AddMailbox({"jo", "example.test", Password("jo"), "po", "Jo Smith"});
    AddMailbox({"al", "example.test", Password("al"), "po"});
    AddMailbox({"eve", "other.test", Password("eve"), "other"});
    InstallProviders(OpenSqliteProviders());
  }

  ~AccountSandbox() { UnloadProviders(); }

  /// The password of one of the three: its name and "-secret".
  static std::string Password(std::string_view mailbox) { return std::string(mailbox) + "-secret"; }

  /// Sets an option: `Set(OptionScope::Mailbox, "po/jo", "ActiveSync", "0")`.
  static void Set(OptionScope scope, std::string_view scope_text, std::string_view name, std::string_view value) {
    if (!SetOption(scope, scope_text, name, value)) throw Exception("The option provider is not loaded");
  }
};

}  // namespace ombrelin
