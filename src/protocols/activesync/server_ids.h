// The ids of items as devices see them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ombrelin {

/// The store's id as it is sent: with "*" for "@".
std::string ItemId_Filter_Send(std::string_view item_id);

/// The store's id for one that a device sent. Nothing unless that is the plain name of one item file: not empty,
/// without separator or comma, and none of the store's own files. Every item id from a device passes here before it is
/// used.
std::optional<std::string> ItemId_Filter_Recv(std::string_view server_id);

}  // namespace ombrelin
