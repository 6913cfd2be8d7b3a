// What the readers and writers of both forms of the index file have in common.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/index/table/index_table.h"

namespace ombrelin {

/// The number in a LASTUID attribute: hexadecimal after an "x" or when it begins with "0".
uint32_t ParseLastUid(std::string_view text);

/// The "x" form: eight hexadecimal digits, so that it can be overwritten in place.
std::string FormatLastUid(uint32_t uid);

/// Whether the value of an ID or UID attribute marks its element as deleted.
bool IsTombstoneValue(std::string_view value);

/// What a reader does with a row whose UID another row has.
enum class DuplicateUid { Refuse, MoveToNextFree };

/// The table of a file's rows, which may come in any order. Of two with one ID the first stays.
IndexTable BuildIndexTable(std::vector<IndexItemPropertyContainer> rows, uint32_t last_uid, DuplicateUid duplicates);

}  // namespace ombrelin
