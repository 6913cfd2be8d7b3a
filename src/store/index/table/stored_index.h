// An index as one version of its file holds it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/file.h"
#include "store/folders/folder_status.h"
#include "store/index/table/index_table.h"
#include "store/index/table/shared_chunks.h"

namespace ombrelin {

/// Where the rows lie in a file of the streamed form.
struct StreamedLayout {
  struct Extent {
    uint32_t Offset = 0;
    uint32_t Length = 0;
  };
  /// One for each slot of the table, in chunks that the layouts of later versions share.
  SharedChunks<Extent, 1024> Rows{};
  std::vector<uint32_t> Tombstones{};  ///< offsets of the deleted elements
  uint32_t RowsEnd = 0;                ///< offset of the root's end tag
};

/// Never changed once it is shared. Its table has no holes.
struct StoredIndex {
  IndexTable Table{};
  std::optional<FileInfo> File{};          ///< nothing when there is no file
  std::optional<StreamedLayout> Layout{};  ///< only for a file that can be rewritten in place
  bool OldForm = false;                    ///< the last UID is not in the "x" form
  bool Damaged = false;                    ///< the table is not what the file holds, but all that was rescued
  std::vector<uint32_t> IdOrder{};         ///< the slots by ascending ID, when that is known; else empty
  /// The counters of the rows' flags, when they were carried over from the version before; else nothing.
  std::optional<FOLDERSTATUSTYPE> Counters{};
};

}  // namespace ombrelin
