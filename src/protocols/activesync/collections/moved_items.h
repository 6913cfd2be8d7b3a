// Keeping a collection's sync state in step with what the device does outside Sync.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace ombrelin {

class AS_HTTPRequest;
class FolderMapper;

/// Records what came of moving items, given by their ids in the store, out of a collection. The device drops the
/// `moved` ones itself, so Sync reports no deletion for them. It keeps those whose move `failed`, so Sync deletes them
/// there if they are gone, as when a move is repeated because its answer was lost. No folder's lock may be held.
void RecordMovedItems(AS_HTTPRequest& request, const FolderMapper& mapper, std::string_view collection_id,
                      std::span<const std::string> moved, std::span<const std::string> failed);

}  // namespace ombrelin
