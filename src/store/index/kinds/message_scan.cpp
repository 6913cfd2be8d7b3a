#include "store/index/kinds/message_scan.h"

#include <algorithm>

#include "foundation/dates.h"
#include "foundation/files.h"
#include "platform/file_system.h"
#include "store/folders/folder_size.h"
#include "store/index/files/index_settings.h"
#include "store/index/item_kind.h"
#include "store/index/kinds/message_rows.h"
#include "store/index/message_file.h"

namespace ombrelin {
namespace {

// The file's time is its row's stamp to the tick, as the scan leaves it: any write since, even within the same step
// and of the same size, shows.
bool RowMatchesFile(const IndexItem& item, const FileInfo& file) {
  return file.Modified == RowStamp(item) && item.GetPropertyAsInteger("SIZE") == static_cast<int32_t>(file.Size);
}

void BrandMessage(IndexItem& item, std::string_view path, const MessageSummary& message, uint32_t validity) {
  if (message.BrandedUid) MAI_SetUID(path, validity, static_cast<uint32_t>(item.GetPropertyAsInteger("UID")));
  MAI_ClearTempFlags(path);

  // Our own rewrite is no change for the next scan to find.
  if (const auto file = GetFileInfo(path)) {
    const DosTime stamp = ConvertToFileTime64(file->Modified);
    item.SetProperty("SIZE", static_cast<uint32_t>(file->Size));
    item.SetProperty("MODIFIEDDATE", stamp);
    if (stamp != 0) SetFileModifiedTime(path, ConvertFileTime64ToFileTime(stamp));
  }
}

void IndexMessageFile(SORTEDSTOREINDEXTYPE& index, const FileInfo& file, const MessageSummaryOptions& options) {
  std::optional<IndexItem> item = index.SelectNodeByMessageID(file.Name);
  if (item && RowMatchesFile(*item, file)) return;

  const std::string path = JoinPath(index.Location().FolderPath, file.Name);
  const std::optional<MessageSummary> message = GetMessageHeaders(path, options);
  if (!message) return;
  if (item) return DOMUpdateNodeData(*item, *message);

  item = index.NewItem(file.Name);
  SetIndexNodeData(*item, *message);
  if (index.AppendItem(*item) && options.UidBranding) BrandMessage(*item, path, *message, options.FolderUidValidity);
}

}  // namespace

bool ScanFoldersOrdered(SORTEDSTOREINDEXTYPE& index) {
  const std::string folder = index.Location().FolderPath;
  const size_t limit = std::max<size_t>(GetIndexSettings().MaximumRows, 1) - 1;
  const auto files = GetFileSystemMessageList(folder, ItemFilePattern(StoreKind::Mail), limit);
  if (!files) return false;

  const MessageSummaryOptions options{.UidBranding = UIDMsgBrandingEnabled(),
                                      .FolderUidValidity = GetFolderUIDValidity(folder)};
  int64_t bytes = 0;
  for (const FileInfo& file : *files) {
    if (!IsItemFileName(file.Name)) continue;
    bytes += file.Size;
    IndexMessageFile(index, file, options);
  }

  WriteFolderSize(folder, bytes / 1024);
  SetCacheDetailsToFile(JoinPath(folder, kFolderStatusFile), index.GetFolderDetails());
  return true;
}

uint32_t GetFolderUIDValidity(std::string_view folder_path) { return GetFolderCreationTime(folder_path); }

}  // namespace ombrelin
