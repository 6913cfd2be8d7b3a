// What a case-blind search for a name found in a large directory, kept while the directory is unchanged.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ombrelin {

/// Whether the server makes names like this one: a control file ("_name.ext") or an item (32 hexadecimal digits and a
/// suffix). Their few spellings are looked for one by one, so that their absence from a huge folder costs no listing.
bool IsServerMadeName(std::string_view name);

/// The spelling on disk of an entry of `directory` (a real path) that is `name`, which the server does not make,
/// without regard to case; nothing when there is none. Where several spellings are there, the least in byte order, so
/// that every process picks the same. A large directory is listed once and its names kept until it changes other than
/// by an EntryChange. Safe on any thread.
std::optional<std::string> FindSpellingByListing(const std::string& directory, std::string_view name);

/// Keeps what is known of a directory's names in step with a change that this process makes to one of its entries:
/// made before the change of the entry at `real_path`, destroyed after it. Whatever else changes the directory
/// meanwhile is missed, as a change within one tick of the directory's clock would be.
class EntryChange {
 public:
  explicit EntryChange(std::string_view real_path);
  ~EntryChange();
  EntryChange(const EntryChange&) = delete;
  EntryChange& operator=(const EntryChange&) = delete;

 private:
  std::string real_path_;
  bool known_ = false;  ///< the directory's names were known as they stood before the change
  bool existed_ = false;
};

}  // namespace ombrelin
