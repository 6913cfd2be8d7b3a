// The hashes that logins are checked with. Any thread may call.
#pragma once

#include <string>
#include <string_view>

namespace ombrelin {

/// The MD5 digest as 32 lower-case hexadecimal digits.
std::string GetMD5String(std::string_view text);

/// 32 bytes that stand for `text` and that only this run of the process can compute.
std::string KeyedDigest(std::string_view text);

/// Whether the texts are equal, in a time that does not tell where they differ.
bool SecretsAreEqual(std::string_view a, std::string_view b);

}  // namespace ombrelin
