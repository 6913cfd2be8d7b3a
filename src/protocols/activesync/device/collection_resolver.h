// How the device state learns which folder a collection id stands for.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ombrelin {

class CollectionResolver {
 public:
  virtual ~CollectionResolver() = default;

  /// The folder's relative path or shared-folder id; nothing for an id that names no folder. Never called with the
  /// device's lock held.
  virtual std::optional<std::string> FolderOfCollection(std::string_view collection_id) const = 0;
};

}  // namespace ombrelin
