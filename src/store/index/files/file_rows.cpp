#include "store/index/files/file_rows.h"

#include <algorithm>
#include <utility>

#include "foundation/printf.h"
#include "foundation/strings.h"

namespace ombrelin {

uint32_t ParseLastUid(std::string_view text) {
  if (text.starts_with('x')) return static_cast<uint32_t>(ParseInteger(text.substr(1), 16).value_or(0));
  return static_cast<uint32_t>(text.starts_with('0') ? ParseInteger(text, 16).value_or(0) : ToInt64(text));
}

std::string FormatLastUid(uint32_t uid) { return Printf("x%08x", uid); }

// As the row keeps it: a value ends at its first NUL.
bool IsTombstoneValue(std::string_view value) { return TerminateAtChar(value, '\0').find_first_not_of('-') == npos; }

IndexTable BuildIndexTable(std::vector<IndexItemPropertyContainer> rows, uint32_t last_uid, DuplicateUid duplicates) {
  std::vector<std::pair<uint32_t, uint32_t>> order;  // UID and place in the file
  order.reserve(rows.size());
  for (const IndexItemPropertyContainer& row : rows) {
    order.emplace_back(row.Number("UID"), static_cast<uint32_t>(order.size() + 1));
  }
  std::ranges::sort(order);

  IndexTable table;
  table.RaiseLastUid(last_uid);
  // Rows that need another UID wait, so that they take none from a row that has its own.
  std::vector<uint32_t> waiting;
  for (const auto& [uid, place] : order) {
    if (uid != 0 && !table.FindUid(uid)) {
      table.Add(std::move(rows[place - 1]), place);
    } else if (uid == 0 || duplicates == DuplicateUid::MoveToNextFree) {
      waiting.push_back(place);
    }
  }
  for (const uint32_t place : waiting) table.Add(std::move(rows[place - 1]), place);
  return table;
}

}  // namespace ombrelin
