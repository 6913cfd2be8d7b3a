#include "protocols/activesync/server_ids.h"

#include "foundation/strings.h"
#include "store/folders/store_path.h"
#include "store/index/item_kind.h"

namespace ombrelin {

std::string ItemId_Filter_Send(std::string_view item_id) { return ReplaceCharacter(item_id, '@', '*'); }

std::optional<std::string> ItemId_Filter_Recv(std::string_view server_id) {
  std::string item_id = ReplaceCharacter(server_id, '*', '@');
  // The store takes lists of ids, which a comma would split.
  if (!IsValidStoreName(item_id) || !IsItemFileName(item_id) || Contains(item_id, ",")) return std::nullopt;
  return item_id;
}

}  // namespace ombrelin
