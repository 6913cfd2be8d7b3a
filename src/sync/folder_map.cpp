#include "sync/folder_map.h"

#include "foundation/debug_log.h"
#include "foundation/files.h"
#include "foundation/locks.h"
#include "foundation/strings.h"
#include "store/folders/folder_names.h"
#include "sync/state_paths.h"

namespace ombrelin {
namespace {

constexpr std::string_view kLockFile = "_FolderMap.blk";

constexpr std::string_view kFoldersKnownByName[] = {
    "Inbox",    "Drafts", "Deleted Items", "Sent Items",  "Outbox",    "Tasks",         "Calendar",
    "Contacts", "Notes",  "Journal",       "Junk E-Mail", "RSS Feeds", "RecipientInfo",
};

}  // namespace

std::optional<std::string_view> GetFolderDirectClientId(std::string_view folder) {
  for (const std::string_view name : kFoldersKnownByName) {
    if (RelativeFolderMatches(folder, name)) return name;
  }
  return RelativeFolderMatches(folder, "/") ? std::optional(kRootCollectionId) : std::nullopt;
}

std::string NewFolderClientId() { return Concat("{", GetGUID(), "}"); }

StringToUIDMapper::StringToUIDMapper(std::string_view postoffice, std::string_view mailbox)
    : directory_(GetMailboxStateDirectory(postoffice, mailbox)) {
  if (directory_) Read();
}

// Takes in the file's lines and gives its text; nothing when it is there but cannot be read.
std::optional<std::string> StringToUIDMapper::Read() {
  const FileResult<std::string> text = ReadFile(JoinPath(*directory_, kFolderMapFileName));
  if (!text) return text.NotFound() ? std::optional(std::string()) : std::nullopt;

  first_folder_ = TerminateAtChar(*text, '\t');
  for (const std::string_view line : SplitDelimitedString(*text, '\n')) {
    if (const auto fields = SplitOnce(TrimRight(line, "\r"), "\t")) ids_.emplace(fields->first, fields->second);
  }
  return *text;
}

// Existing files rely on the first line, and no other, matching in any case.
const std::string* StringToUIDMapper::Find(std::string_view folder) const {
  const auto found = ids_.find(EqualsNoCase(folder, first_folder_) ? first_folder_ : std::string(folder));
  return found == ids_.end() ? nullptr : &found->second;
}

std::string StringToUIDMapper::GetEntry(std::string_view folder) {
  if (const std::string* id = Find(folder)) return *id;

  // Another device may be naming the same folder right now.
  BlockFileLock lock;
  const std::optional<std::string> text =
      directory_ && lock.PerformLock(*directory_, kLockFile) ? Read() : std::nullopt;
  if (const std::string* id = Find(folder)) return *id;

  // An id that cannot be recorded still serves this device, whose save set keeps it.
  const std::string id = NewFolderClientId();
  if (!text || !SetFileContents(JoinPath(*directory_, kFolderMapFileName), Concat(*text, folder, "\t", id, "\r\n"))) {
    DebugLog("StringToUIDMapper::GetEntry could not record the id of folder %s\n", folder);
  }
  ids_.emplace(folder, id);
  return id;
}

}  // namespace ombrelin
