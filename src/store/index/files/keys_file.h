// The keys file, which lets other services seek to a row of a streamed index without parsing it.
#pragma once

#include "store/index/files/index_file.h"

namespace ombrelin {

/// Writes the keys of an index that was just saved. A keys file that cannot be written is deleted.
void WriteKeysFile(const IndexFileName& file, const IndexTable& table, const StreamedLayout& layout);

}  // namespace ombrelin
