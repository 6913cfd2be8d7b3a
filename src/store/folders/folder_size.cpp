#include "store/folders/folder_size.h"

#include <algorithm>

#include "foundation/errors.h"
#include "foundation/strings.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "store/folders/folder_names.h"
#include "store/folders/store_path.h"

namespace ombrelin {
namespace {

constexpr size_t kMaxSizeText = 254;
constexpr Seconds kLockTimeOut(5);
// Far beyond any real size, and safe to add up and to turn into bytes.
constexpr int64_t kMaxKilobytes = int64_t{1} << 50;

struct SizeText {
  int64_t Kilobytes = 0;
  size_t Length = 0;  ///< of the text read: all of the file where it is below `kMaxSizeText`
};

// The file is changed in place, so its readers take the lock too.
std::optional<SizeText> LockAndRead(FileResult<File>& file) {
  if (!file || !file->LockExclusively(kLockTimeOut)) return std::nullopt;
  const FileResult<std::string> text = file->ReadAt(0, kMaxSizeText);
  if (!text) return std::nullopt;
  return SizeText{.Kilobytes = std::clamp<int64_t>(ToInt64(*text), 0, kMaxKilobytes), .Length = text->size()};
}

bool AddToFolderSize(std::string_view directory, int64_t kilobytes) {
  const std::string path = JoinPath(directory, kFolderSizeFile);
  FileResult<File> file = File::Open(path, OpenMode::Update);
  if (file.NotFound()) return false;
  if (const std::optional<SizeText> size = LockAndRead(file)) {
    const std::string text = std::to_string(std::max<int64_t>(size->Kilobytes + kilobytes, 0));
    // Only a text longer than the new one leaves something to cut off.
    const bool longer = size->Length >= kMaxSizeText || size->Length > text.size();
    if (file->WriteAt(0, text) && (!longer || file->Truncate(std::ssize(text)))) return true;
  }
  // No size is better than a wrong one: it will be worked out again.
  RemoveFile(path);
  return false;
}

int64_t ToNearestKilobytes(int64_t bytes) { return (bytes + 512) >> 10; }

}  // namespace

int64_t ReadFolderSize(std::string_view directory) {
  FileResult<File> file = File::Open(JoinPath(directory, kFolderSizeFile), OpenMode::Read);
  const std::optional<SizeText> size = LockAndRead(file);
  return size ? size->Kilobytes : 0;
}

bool WriteFolderSize(std::string_view directory, int64_t kilobytes) {
  const std::string path = JoinPath(directory, kFolderSizeFile);
  const std::string text = std::to_string(kilobytes);
  // A rescan that finds the same size leaves the file alone, so that a read writes nothing.
  if (ReadFile(path, kMaxSizeText + 1).value_or("") == text) return true;
  return static_cast<bool>(ReplaceFile(path, text, {.Flush = false}));
}

int64_t GetMailboxUsage(std::string_view postoffice, std::string_view mailbox) {
  int64_t kilobytes = 0;
  for (const StoreArea area : {StoreArea::Files, StoreArea::Mail}) {
    if (const auto directory = BuildStorePath(area, postoffice, mailbox)) kilobytes += ReadFolderSize(*directory);
  }
  return kilobytes;
}

bool UpdateMailboxSizeMetaData(std::string_view postoffice, std::string_view mailbox, int64_t delta,
                               std::optional<std::string_view> folder, SizeUnit unit) {
  return Reported([&] {
    const int64_t kilobytes = unit == SizeUnit::Bytes ? ToNearestKilobytes(delta) : delta;
    const bool in_file_area = folder && ContainsNoCase(*folder, kFileRootFolderName);
    const auto root = BuildStorePath(in_file_area ? StoreArea::Files : StoreArea::Mail, postoffice, mailbox);
    if (kilobytes == 0 || !root) return false;

    const bool root_written = AddToFolderSize(*root, kilobytes);
    if (!folder || in_file_area) return root_written;
    const std::optional<std::string> directory = AppendFolderPath(*root, *folder);
    if (directory == root) return root_written;
    return directory && AddToFolderSize(*directory, kilobytes);
  });
}

}  // namespace ombrelin
