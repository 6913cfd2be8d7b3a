// The address map: which mail address is delivered to which mailbox.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ombrelin {

struct AddressMapping {
  /// The postoffice.
  std::string Account{};
  /// The address, as "[SMTP:jo@example.test]".
  std::string Source{};
  /// The mailbox, as "[SF:postoffice/jo]".
  std::string Destination{};
  std::string Scope{};
};

/// "[SMTP:address]": a mail address as the map and the connectors write it.
std::string SmtpAddressText(std::string_view address);

/// "[SF:postoffice/mailbox]": a mailbox as the map and the connectors write it.
std::string MailboxAddressText(std::string_view postoffice, std::string_view mailbox);

/// What an address map provider supplies.
class AddressMapProvider {
 public:
  virtual ~AddressMapProvider() = default;

  /// The first mapping that agrees with every text of `wanted` that is not empty. A query needs a source or a
  /// destination.
  virtual std::optional<AddressMapping> AddressMapGet(const AddressMapping& wanted) = 0;
};

/// Asks the loaded provider's `AddressMapGet`; none when nothing agrees or no provider is loaded.
std::optional<AddressMapping> GetAddressMap(const AddressMapping& wanted);

struct MailboxDetails {
  std::string Postoffice;
  std::string Mailbox;
};

/// The mailbox that an address (bare, or as "[SMTP:address]") is delivered to; none for an unknown address.
std::optional<MailboxDetails> GetMailboxDetailsFromEMailAddress(std::string_view address);

/// The mailbox's option "DefaultAddress" or, without one, its first address in the map; empty when it has neither.
std::string MailBoxSetting_GetDefaultAddress(std::string_view postoffice, std::string_view mailbox);

/// Whether the mailbox may send as this bare address: it is its default address, or is delivered to it.
bool MailboxOwnsAddress(std::string_view postoffice, std::string_view mailbox, std::string_view address);

/// The address that the mailbox sends as: `sender` where it owns it, else its default address (empty without one).
std::string SenderAddress(std::string_view postoffice, std::string_view mailbox, std::string_view sender);

}  // namespace ombrelin
