// The registry: a TOML file held in memory. Most code reads it through foundation/settings.h. Safe on any thread.
//
// Keys are written relative to the server's key ("", "Services\\HTTPMail"). Keys and value names ignore case. In the
// file, top-level entries are the server key's values, tables its sub-keys, and the table `CurrentUser` the same key in
// the current user's hive. An array of bytes is a binary value; true and false are 1 and 0.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ombrelin {

enum class Hive { LocalMachine, CurrentUser };

using RegistryValue = std::variant<std::string, uint32_t, std::vector<uint8_t>>;

/// Reads `settings_file` from now on, makes its directory the data folder and forgets all writes. Gives the reason,
/// with the line, when the file cannot be used; the registry is then empty.
///
/// Without this call the first read opens the file that OMBRELIN_SETTINGS names. The file is read again when it
/// changes, which is looked for at most once a second; a version that does not parse is reported and ignored.
[[nodiscard]] std::optional<std::string> OpenRegistry(std::string_view settings_file);

/// Opens the file that OMBRELIN_SETTINGS names unless one is open. Gives the reason when the registry is unusable.
[[nodiscard]] std::optional<std::string> EnsureRegistryOpen();

std::optional<RegistryValue> ReadRegistryValue(Hive hive, std::string_view key, std::string_view name);

/// The value stays in memory and hides the file's.
void WriteRegistryValue(Hive hive, std::string_view key, std::string_view name, RegistryValue value);

/// The names of the key's values, sorted.
std::vector<std::string> ListRegistryValues(Hive hive, std::string_view key);

/// Rises with each `OpenRegistry`: what was worked out from an earlier registry is void.
uint64_t RegistryGeneration();

}  // namespace ombrelin
