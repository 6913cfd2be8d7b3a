// The recipients of a message that is being spooled, as its command file lists them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ombrelin {

struct RecipientList {
  /// "[SMTP:a@example.test];[SMTP:b@example.test]"
  std::string Text;
  std::size_t Count = 0;
};

enum class AddRecipientResult {
  Unusable = 0,  ///< Empty, or with a bracket or ";" that would smuggle in another recipient.
  Added = 1,
  TooMany = 20,
};

/// Appends an address as "[SMTP:address]", or as it is when it comes in brackets already.
AddRecipientResult AddRecipient(RecipientList& list, std::string_view address,
                                std::size_t maximum = static_cast<std::size_t>(-1));

}  // namespace ombrelin
