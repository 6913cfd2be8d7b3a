// The text of an item, as "calendar-data" and "address-data" carry it. The protocol that stores an item kind writes it.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "http/request_record.h"
#include "protocols/dav/properties/dav_entry.h"

namespace ombrelin {

/// An item's text for its entry: the entry's Item is its row, whose Location() is its folder. Nothing when the item
/// has no text; the property is then missing.
using ItemDataWriter = std::optional<std::string> (*)(const DavEntry& entry, const MESSAGECOMMANDPACK& command);

/// Who writes the text of one class of item.
struct ItemDataSource {
  ObjectClass Class;
  ItemDataWriter Write;
};

}  // namespace ombrelin
