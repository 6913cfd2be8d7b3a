// The e-mail address that an Autodiscover request asks about.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "providers/address_map.h"

namespace ombrelin {

/// As the client sent it, and so to be trusted in no way.
struct RequestedAddress {
  std::string Address;
  std::string LocalPart;
  std::string Domain;
  /// The mailbox of the address, only when it is the caller's own: nobody learns another user's login.
  std::optional<MailboxDetails> Account{};
};

/// Whether a domain can name a file or a host as it is: letters, digits, eight-bit bytes, "-", "_" and ".", and not
/// "." or "..".
bool IsPlainDomain(std::string_view domain);

}  // namespace ombrelin
