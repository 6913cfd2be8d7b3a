#include "store/folders/flag_files.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "foundation/errors.h"
#include "foundation/files.h"
#include "foundation/printf.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "store/folders/folder_paths.h"
#include "store/folders/store_path.h"

namespace ombrelin {
namespace {

constexpr std::string_view kFlagText = "This file is a flag file that denotes that this folder has been changed";
constexpr size_t kMaxNewMessageHeaders = 2047;

void WriteFlagFile(std::string_view directory, std::string_view name, std::string_view text = kFlagText) {
  if (directory.empty()) return;
  FileResult<File> file = File::Open(JoinPath(directory, name), OpenMode::Overwrite);
  // A flag counts by being there, whatever became of its text.
  if (file) std::ignore = file->Write(text);
}

std::vector<std::string> ListFlagFiles(std::string_view directory, std::string_view pattern) {
  return ListNames(directory, pattern, EntryKind::Files).value_or({});
}

bool TestFlagFile(std::string_view path, FlagFiles found) {
  if (!FileExists(path)) return false;
  // Other programs may have left it in more than one spelling.
  for (bool removing = found == FlagFiles::Delete; removing;) removing = static_cast<bool>(RemoveFile(path));
  return true;
}

std::string AppendLinesThatFit(std::string_view headers, std::string_view lines) {
  std::string text(headers);
  while (!lines.empty()) {
    const std::string_view line = lines.substr(0, std::min(lines.find('\n'), lines.size() - 1) + 1);
    if (text.size() + line.size() > kMaxNewMessageHeaders) break;
    text += line;
    lines.remove_prefix(line.size());
  }
  return text;
}

}  // namespace

bool IndexingEnabled() {
  static KeptSetting<bool> enabled([] { return GetRegistryWord(kHttpServiceKey, "Indexing Enabled") == 1U; });
  return enabled();
}

void SetDirtyPathNotification(std::string_view directory) { WriteFlagFile(directory, kChangeFlagFile); }

void SetDirtyFolderNotification(std::string_view postoffice, std::string_view mailbox, std::string_view folder) {
  Guarded([&] {
    if (!IndexingEnabled()) return;
    if (const auto directory = GetFolderRootPath(postoffice, mailbox, folder)) SetDirtyPathNotification(*directory);
  });
}

void TQ_MakePathDirty(std::string_view directory) { WriteFlagFile(directory, kFolderFlagFile); }

bool TestDirtyFlag(std::string_view directory, DirtyFlag flag, FlagFiles found) {
  if (flag != DirtyFlag::Any) {
    return TestFlagFile(JoinPath(directory, flag == DirtyFlag::Items ? kChangeFlagFile : kFolderFlagFile), found);
  }
  const std::vector<std::string> names = ListFlagFiles(directory, "_*.DTY");
  for (const std::string& name : names) TestFlagFile(JoinPath(directory, name), found);
  return !names.empty();
}

bool FilePathIsDirty(std::string_view directory, DirtyFlag flag, FlagFiles found) {
  return TestDirtyFlag(directory, flag, found) || !IndexingEnabled() || !FileExists(JoinPath(directory, "_index.xml"));
}

bool GetDirtyFolderNotification(std::string_view postoffice, std::string_view mailbox, std::string_view folder,
                                FlagFiles found) {
  const std::optional<std::string> directory = GetMailFolderPath(postoffice, mailbox, folder);
  return directory && FilePathIsDirty(*directory, DirtyFlag::Items, found);
}

void SetFolderNotification(std::string_view postoffice, std::string_view mailbox, std::string_view folder) {
  const std::optional<std::string> directory = GetMailFolderPath(postoffice, mailbox, folder);
  if (!directory) return;
  WriteFlagFile(*directory, "_NOTIFY.NFY");
  WriteStandardOutput(Printf("Folder=%s::Folder Flagged to notify clients\n", folder));
}

bool GetFolderNotification(std::string_view postoffice, std::string_view mailbox, std::string_view folder) {
  const std::optional<std::string> directory = BuildStorePath(StoreArea::Mail, postoffice, mailbox, folder);
  if (!directory) return false;
  const std::vector<std::string> names = ListFlagFiles(*directory, "_*.NFY");
  for (const std::string& name : names) {
    Sleep(Seconds(1));  // so that the other watchers see the flag too
    RemoveFile(JoinPath(*directory, name));
  }
  return !names.empty();
}

NewMessages FilePathNewMessageCount(std::string_view mailbox_directory, std::string_view headers) {
  NewMessages messages{.Headers = std::string(headers)};
  for (const std::string& name : ListFlagFiles(mailbox_directory, "_*.NEW")) {
    const std::string path = JoinPath(mailbox_directory, name);
    const int32_t number = ToInt(std::string_view(name).substr(1));
    if (number > messages.Count) {
      messages.Count = number;
      if (!headers.empty()) {
        messages.Headers = AppendLinesThatFit(headers, ReadFile(path, kMaxNewMessageHeaders).value_or(""));
      }
    }
    RemoveFile(path);
  }
  return messages;
}

NewMessages GetNewMessageCount(std::string_view postoffice, std::string_view mailbox, std::string_view headers) {
  const NewMessages none{.Headers = std::string(headers)};
  return Guarded(none, [&] {
    const std::optional<std::string> directory = BuildStorePath(StoreArea::Mail, postoffice, mailbox);
    return directory ? FilePathNewMessageCount(*directory, headers) : none;
  });
}

void SetMessageNotification(std::string_view postoffice, std::string_view mailbox, std::string_view headers) {
  const std::optional<std::string> directory = BuildStorePath(StoreArea::Mail, postoffice, mailbox);
  if (!directory) return;
  const int64_t number = int64_t{FilePathNewMessageCount(*directory).Count} + 1;
  WriteFlagFile(*directory, Printf("_%d.NEW", number), headers);
}

}  // namespace ombrelin
