#include "providers/directory.h"

#include "foundation/strings.h"
#include "providers/provider_set.h"

namespace ombrelin {

std::optional<DirectoryEntry> Directory_FindFirstEntry(const DirectoryFilter& filter) {
  const auto provider = CurrentProviders()->Directory;
  return provider ? provider->Directory_FindFirstEntry(filter) : std::nullopt;
}

std::optional<DirectoryEntry> Directory_FindNextEntry(const DirectoryFilter& filter, const DirectoryEntry& previous) {
  const auto provider = CurrentProviders()->Directory;
  return provider ? provider->Directory_FindNextEntry(filter, previous) : std::nullopt;
}

std::optional<std::string> GetDirectoryPropertyAsString(const DirectoryEntry& entry, std::string_view name) {
  const auto property = entry.Properties.find(name);
  if (property == entry.Properties.end()) return std::nullopt;
  return property->second;
}

std::optional<std::int32_t> GetDirectoryPropertyAsLong(const DirectoryEntry& entry, std::string_view name) {
  const auto text = GetDirectoryPropertyAsString(entry, name);
  if (!text) return std::nullopt;
  // A stamp beyond 31 bits must wrap: held at the limit, it would never change again.
  return static_cast<std::int32_t>(ToInt64(*text));
}

}  // namespace ombrelin
