// Whatever an index file holds, it loads, and what is then saved reads back the same.
#include <cstdlib>

#include "store/index/index_rows.h"
#include "support/indexed_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ombrelin;
  if (size == 0) return 0;
  const Sandbox sandbox(SerialiserSettings(data[0] & 1, data[0] & 2));
  const IndexedFolder folder(sandbox);
  folder.Drop("_index.xml", {reinterpret_cast<const char*>(data) + 1, size - 1});

  STOREINDEXTYPE index;
  if (!folder.Lock(index)) std::abort();
  if (const auto last = index.SortedIndex.SelectLastNode()) index.SortedIndex.RemoveItemsByID({last->Id()});
  StoreIndex_CreateItem(index, "NEW.MAI");
  if (!StoreIndex_SaveAndClose(index, SaveIndex::Yes)) std::abort();
  if (folder.ColdRows().size() != index.SortedIndex.getLength()) std::abort();
  return 0;
}
