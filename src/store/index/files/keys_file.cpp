/*
 * Builds the whole file in memory, a header and then one record for each row, before it replaces
 * the old file. Rows and extents are walked by one index, so the layout must belong to this very
 * table, row for row.
 */
#include "store/index/files/keys_file.h"

#include "foundation/dates.h"
#include "platform/file_system.h"
#include "store/index/item_kind.h"

namespace ombrelin {
namespace {

constexpr uint32_t kKeysFileVersion = 1;
constexpr size_t kKeysHeaderSize = 24;

template <typename Number>
void AppendLittleEndian(std::string& out, Number number) {
  for (size_t byte = 0; byte < sizeof number; ++byte) out += static_cast<char>(number >> (8 * byte));
}

}  // namespace

void WriteKeysFile(const IndexFileName& file, const IndexTable& table, const StreamedLayout& layout) {
  std::string keys;
  AppendLittleEndian(keys, kKeysFileVersion);
  keys.resize(kKeysHeaderSize);
  for (size_t place = 0; place < table.RowCount(); ++place) {
    const RowSlot& slot = table.Slots()[place];
    // A row without a usable date still gets the default FileTime, so that its record is as long
    // as the others.
    const auto received =
        IsMailKind(file.Kind) ? ConvertGMTISOTimetoFILETIME(slot.Row->Text("RECEIVED")) : std::nullopt;
    AppendLittleEndian(keys, layout.Rows[place].Offset);
    AppendLittleEndian(keys, slot.Uid);
    AppendLittleEndian(keys, received.value_or(FileTime()).Ticks);
  }

  const std::string path = file.Path(".bin");
  if (!ReplaceFile(path, keys, {.Flush = false})) RemoveFile(path);
}

}  // namespace ombrelin
