// The modified UTF-7 in which folder names are stored. Unlike RFC 3501, it also shifts the punctuation that
// RFC 2152 makes optional, such as "_", "%" and "@".
#pragma once

#include <string>
#include <string_view>

namespace ombrelin {

/// The stored form of one UTF-8 folder name, cut at 1000 bytes. A "/" becomes "-".
std::string EncodeUTF8To7Bit(std::string_view name);

/// As `EncodeUTF8To7Bit`, but every underscore stays literal.
std::string EncodeUTF8To7Bit_Ex(std::string_view name);

/// A stored folder name, of either form, in UTF-8; cut at 259 UTF-16 units.
std::string Encode7BitToBitToUTF8(std::string_view stored_name);

}  // namespace ombrelin
