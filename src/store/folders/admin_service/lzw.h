// The dictionary coder of the administration service: LZW with 16-bit little-endian codes, the
// highest of which is 1022, and phrases of at most 62 bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ombrelin {

/// The codes for `data`; at most twice its size.
std::string LZWCompress(std::string_view data);

/// The bytes that `codes` stand for. Nothing for a damaged input, or for more than `max_size`
/// bytes.
std::optional<std::string> LZWExpand(std::string_view codes, size_t max_size);

}  // namespace ombrelin
