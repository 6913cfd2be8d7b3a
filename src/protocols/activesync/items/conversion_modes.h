// What the caller of an item conversion asks for, and what it gets.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "protocols/activesync/body_writer.h"
#include "protocols/activesync/device/device_options.h"

namespace ombrelin {

class AS_HTTPRequest;
class AS_HTTPResponse;

/// How much of a mail or a text message is written. Other items are always written whole.
enum class FetchMode {
  FlagsOnly = 0,    ///< the read state and the flag
  Item = 1,         ///< everything, the body cut as the device prefers
  Untruncated = 3,  ///< everything, with all of the body
};

/// For whom an item is written, and how.
struct ItemFetch {
  AS_HTTPRequest& Request;
  const DeviceOptions& Options;
  FetchMode Mode = FetchMode::Item;
  /// When set, and the request accepts multipart, a message's body becomes a part of this response.
  AS_HTTPResponse* Response = nullptr;
  /// How file references name the folder, where that is not its path in the caller's own mailbox: a share's id.
  std::string_view ReferenceFolder{};
};

inline constexpr std::string_view kSmsItemClass = "SMS";

/// An item as a device gets it.
struct AS_ItemData {
  /// The content of "ApplicationData" or "Properties".
  AS_Writer Xml{};
  /// `kSmsItemClass` for a text message, in whatever folder; otherwise empty.
  std::string_view Class{};
};

/// What an element that the device left out means.
enum class UpdateMode {
  Discrete = 0,     ///< its property stays as it is
  Full = 1,         ///< its property is cleared, unless the device does not hold such elements (see `ItemWriter`)
  KeepUid = 2,      ///< as Discrete, and an appointment keeps its UID whatever the device sent
  FullKeepUid = 3,  ///< as Full, and an appointment keeps its UID: a Change of a whole item
};

/// Who applies a device's elements to an item.
struct ItemWriter {
  using ElementNames = std::set<std::string, std::less<>>;

  ItemWriter(std::string_view device_type, const ElementNames* supported = nullptr)
      : DeviceType(device_type), Supported(supported) {}
  ItemWriter(const char* device_type) : ItemWriter(std::string_view(device_type)) {}

  std::string_view DeviceType;
  /// The elements that the device said, on its first Sync of the collection, that it holds; the others it leaves out
  /// of every Change. Null when it named none: then it holds all of them.
  const ElementNames* Supported = nullptr;

  /// Whether the device's leaving out `element` under `mode` clears the element's property.
  bool Clears(UpdateMode mode, std::string_view element) const {
    const bool full = mode == UpdateMode::Full || mode == UpdateMode::FullKeepUid;
    return full && (!Supported || Supported->contains(element));
  }
};

}  // namespace ombrelin
