#include "foundation/settings.h"

#include "foundation/strings.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace ombrelin {
namespace {

constexpr size_t kNetBiosNameLength = 15;

std::optional<std::string> AsString(std::optional<RegistryValue> value) {
  if (!value) return std::nullopt;
  if (const auto* number = std::get_if<uint32_t>(&*value)) return std::to_string(*number);
  auto* text = std::get_if<std::string>(&*value);
  return text && !text->empty() ? std::optional(std::move(*text)) : std::nullopt;
}

std::optional<uint32_t> AsWord(const std::optional<RegistryValue>& value) {
  if (!value) return std::nullopt;
  if (const auto* number = std::get_if<uint32_t>(&*value)) return *number;
  const auto* text = std::get_if<std::string>(&*value);
  const auto number = text ? ParseInteger(*text) : std::nullopt;
  return number ? std::optional(static_cast<uint32_t>(*number)) : std::nullopt;
}

std::string ServerString(std::string_view name) { return GetRegistryString(kServerKey, name).value_or(""); }

}  // namespace

std::optional<std::string> GetRegistryString(std::string_view key, std::string_view name) {
  return AsString(ReadRegistryValue(Hive::LocalMachine, key, name));
}

std::optional<uint32_t> GetRegistryWord(std::string_view key, std::string_view name) {
  return AsWord(ReadRegistryValue(Hive::LocalMachine, key, name));
}

std::optional<std::vector<uint8_t>> GetRegistryBinary(std::string_view key, std::string_view name) {
  auto value = ReadRegistryValue(Hive::LocalMachine, key, name);
  if (!value) return std::nullopt;
  if (auto* bytes = std::get_if<std::vector<uint8_t>>(&*value)) return std::move(*bytes);
  if (const auto* text = std::get_if<std::string>(&*value)) return std::vector<uint8_t>(text->begin(), text->end());
  std::vector<uint8_t> bytes;
  for (const int shift : {0, 8, 16, 24}) bytes.push_back(static_cast<uint8_t>(std::get<uint32_t>(*value) >> shift));
  return bytes;
}

std::optional<std::string> GetUserRegistryString(std::string_view key, std::string_view name) {
  return AsString(ReadRegistryValue(Hive::CurrentUser, key, name));
}

std::optional<uint32_t> GetUserRegistryWord(std::string_view key, std::string_view name) {
  return AsWord(ReadRegistryValue(Hive::CurrentUser, key, name));
}

void SetRegistryWord(std::string_view key, std::string_view name, uint32_t value) {
  WriteRegistryValue(Hive::LocalMachine, key, name, value);
}

std::string GetConfigurationDirectory() { return ServerString("Configuration Directory"); }

std::string GetMailRootDirectory() {
  if (auto root = GetRegistryString(kServerKey, "Mail Root")) return *std::move(root);
  return JoinPath(GetRegistryString(kServerKey, "Data Directory").value_or(DataFolder()), "POSTOFFICES");
}

std::string GetLoggingDirectory() { return ServerString("Activity Log Directory"); }

std::string GetApplicationDirectory() {
  const std::string directory = ServerString("Application Directory");
  return directory.empty() ? directory : directory + "64";
}

std::string getVersion() { return ServerString("Version"); }

std::string GetDefaultPostoffice() {
  if (GetRegistryWord(kAuthenticationProviderKey, "Default Account Enabled").value_or(0) == 0) return {};
  return GetRegistryString(kAuthenticationProviderKey, "Default Account").value_or("");
}

std::string GetNodeNetBIOSName() { return ToUpper(TerminateAtChar(ComputerName(), '.').substr(0, kNetBiosNameLength)); }

}  // namespace ombrelin
