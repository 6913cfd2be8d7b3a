// Making and changing the account database, for the admin program and for tests. All of it is safe while a host is
// running, and whatever fails throws an `Exception` whose message is fit to show to the administrator.
// Options are set through "providers/options.h".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ombrelin {

/// The setting "Account Database"; by default "accounts.db" in the data directory.
std::string AccountDatabasePath();

/// The setting "Account Key File"; by default "accounts.key" in the data directory.
std::string AccountKeyPath();

/// Makes the database, and the owner-only file with the key that its passwords are encrypted under. Keeps whichever
/// exists already.
void CreateAccountDatabase();

struct NewMailbox {
  std::string Mailbox{};
  /// The mailbox's address is `Mailbox` "@" `Domain`.
  std::string Domain{};
  std::string Password{};
  /// When empty: the postoffice that has the domain already, or else one named after the domain.
  std::string Postoffice{};
  /// When empty: the mailbox's name.
  std::string DisplayName{};
};

/// Adds a mailbox with its login, address and directory entry, and its postoffice and domain where they are new: all
/// of it or nothing. Returns the postoffice's name. Fails for a mailbox that exists, and for a name or password that
/// could not be logged in with. The mailbox's folders are the store's business.
std::string AddMailbox(const NewMailbox& mailbox);

/// Switches a postoffice, and with it all its logins, on or off. Fails for an unknown one.
void SetPostofficeEnabled(std::string_view postoffice, bool enabled);

/// Switches one mailbox's login on or off. Fails for an unknown one.
void SetLoginEnabled(std::string_view postoffice, std::string_view mailbox, bool enabled);

/// Sets a mailbox's quota in kilobytes, or takes it away. Fails for an unknown one.
void SetMailboxQuota(std::string_view postoffice, std::string_view mailbox, std::optional<std::uint32_t> quota);

}  // namespace ombrelin
