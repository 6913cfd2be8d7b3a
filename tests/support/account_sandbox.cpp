/*
 * Sets up a sandbox with an account database, three mailboxes and loaded providers, and unloads
 * them at the end.
 */
#include "support/account_sandbox.h"

#include "foundation/errors.h"
#include "foundation/strings.h"
#include "providers/provider_set.h"
#include "providers/sqlite/account_admin.h"
#include "providers/sqlite/sqlite_providers.h"

namespace ombrelin {

AccountSandbox::AccountSandbox(std::string_view settings) : Sandbox(settings) {
  // The database has to exist before mailboxes are added, and the providers are opened on it last.
  CreateAccountDatabase();
  AddMailbox({.Mailbox = "jo",
              .Domain = "example.test",
              .Password = Password("jo"),
              .Postoffice = "po",
              .DisplayName = "Jo Smith"});
  AddMailbox({.Mailbox = "al", .Domain = "example.test", .Password = Password("al")});
  AddMailbox({.Mailbox = "eve", .Domain = "other.test", .Password = Password("eve"), .Postoffice = "other"});
  InstallProviders(OpenSqliteProviders());
}

// Runs before the `Sandbox` destructor, so the providers go while their surroundings still stand.
AccountSandbox::~AccountSandbox() { UnloadProviders(); }

std::string AccountSandbox::Password(std::string_view mailbox) { return Concat(mailbox, "-secret"); }

void AccountSandbox::Set(OptionScope scope, std::string_view scope_text, std::string_view name,
                         std::string_view value) {
  // Throws, so that a test cannot go on with an option that was never set.
  if (!SetOption(scope, scope_text, name, value)) throw Exception("The option provider is not loaded");
}

}  // namespace ombrelin
