// The directory provider: each postoffice's address list.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace ombrelin {

/// Which entries a walk yields.
struct DirectoryFilter {
  /// Only entries of this postoffice. A walk never leaves it.
  std::string Postoffice{};
  /// Only the entry with this "TQ_ITEM_ID".
  std::optional<std::string> DirectoryId{};
};

struct DirectoryEntry {
  /// By upper-case name. Every entry has "TQ_ITEM_ID" and the number "TQ_MODIFIED_DATE"; others are "DISPLAYNAME",
  /// "EMAIL", "PR_DISPLAY_NAME", "PR_EMAIL_ADDRESS", "PR_GIVEN_NAME", "PR_SURNAME", "PR_BNP_VCARD" and so on.
  std::map<std::string, std::string, std::less<>> Properties;
};

/// What a directory provider supplies: the two walking functions below, as members.
class DirectoryProvider {
 public:
  virtual ~DirectoryProvider() = default;

  virtual std::optional<DirectoryEntry> Directory_FindFirstEntry(const DirectoryFilter& filter) = 0;
  virtual std::optional<DirectoryEntry> Directory_FindNextEntry(const DirectoryFilter& filter,
                                                                const DirectoryEntry& previous) = 0;
};

/// The first entry that passes the filter; none when there is none or no provider is loaded.
std::optional<DirectoryEntry> Directory_FindFirstEntry(const DirectoryFilter& filter);

/// The entry after `previous`; none after the last. The entry is the caller's cursor, so walks never disturb each
/// other and there is nothing to close.
std::optional<DirectoryEntry> Directory_FindNextEntry(const DirectoryFilter& filter, const DirectoryEntry& previous);

/// A property's text; none when the entry lacks it.
std::optional<std::string> GetDirectoryPropertyAsString(const DirectoryEntry& entry, std::string_view name);

/// A numeric property; none when the entry lacks it.
std::optional<std::int32_t> GetDirectoryPropertyAsLong(const DirectoryEntry& entry, std::string_view name);

}  // namespace ombrelin
