#include "formats/mime/recipient_list.h"

#include "formats/mime/recipients.h"
#include "foundation/strings.h"

namespace ombrelin {

AddRecipientResult AddRecipient(RecipientList& list, std::string_view address, std::size_t maximum) {
  if (list.Count >= maximum) return AddRecipientResult::TooMany;

  const bool is_wrapped = address.starts_with('[') && address.ends_with(']');
  if (!IsSpoolableAddress(is_wrapped ? address.substr(1, address.size() - 2) : address)) {
    return AddRecipientResult::Unusable;
  }
  if (list.Count++ > 0) list.Text += ';';
  list.Text += is_wrapped ? std::string(address) : Concat("[SMTP:", address, "]");
  return AddRecipientResult::Added;
}

}  // namespace ombrelin
