// Address headers as sets of recipients, and those sets as text again.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>

namespace ombrelin {

enum class RecipientType { To = 0, Cc = 1, Bcc = 2, From = 3 };

struct Recipient {
  std::string DisplayName;
  std::string Address;
  RecipientType Type = RecipientType::To;
};

/// Orders by address, without regard to case.
struct RecipientComparison {
  bool operator()(const Recipient& left, const Recipient& right) const;
};

/// Holds each address once, in address order. `merge` joins the sets of several headers.
using RecipientSet = std::set<Recipient, RecipientComparison>;

struct RecipientParseOptions {
  std::size_t MaxCount = static_cast<std::size_t>(-1);  ///< Stop after this many recipients.
  bool DecodeNames = false;                             ///< Decode encoded words in display names.
  bool AcceptAnyAddress = false;                        ///< Skip no entry for what its address looks like.
};

/// The recipients of a list separated by "," or ";". Skipped are a bare entry that is no plausible address, and any
/// address that fails `IsSpoolableAddress`.
RecipientSet AS_ParseRecipientString(std::string_view text, RecipientType type,
                                     const RecipientParseOptions& options = {});

/// Whether an address can stand in a command file's "[SMTP:...];" list: it is not empty and has no "[", "]" or ";".
bool IsSpoolableAddress(std::string_view address);

enum class RecipientFilter { To = 0, Cc = 1, Bcc = 2, From = 3, All = 4, ToCcAndBcc = 5 };

enum class RecipientFormat {
  Address = 0,         ///< jo@example.test
  Smtp = 1,            ///< [SMTP:jo@example.test]; addresses that fail `IsSpoolableAddress` are left out.
  NameAndAddress = 2,  ///< "Jo" <jo@example.test>
  DisplayName = 3,     ///< Jo
};

/// The chosen recipients in address order.
std::string GetRecipientListAsString(const RecipientSet& recipients, RecipientFilter filter, RecipientFormat format,
                                     std::string_view separator = ";");

}  // namespace ombrelin
