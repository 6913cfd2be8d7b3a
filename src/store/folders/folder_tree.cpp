#include "store/folders/folder_tree.h"

#include <algorithm>

#include "foundation/files.h"
#include "foundation/locks.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "foundation/xml_writer.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "store/folders/change_stamp.h"
#include "store/folders/flag_files.h"
#include "store/folders/store_path.h"
#include "store/folders/store_xml.h"

namespace ombrelin {
namespace {

// Not "_folder.blk", which callers hold around a whole enumeration.
constexpr std::string_view kRebuildLockFile = "_foldertree.blk";
constexpr BlockFileWait kRebuildWait{.RetryForever = false};

constexpr std::string_view kSpecialFolders[] = {"Inbox",    "Outbox", "Deleted Items", "Sent Items", "Calendar",
                                                "Contacts", "Drafts", "Journal",       "Notes",      "Tasks"};

enum class Rebuild { Failed, Unchanged, Changed };

bool SubfoldersStampTheRoot() {
  static KeptSetting<bool> enabled(
      [] { return GetRegistryWord(kServerKey, "Update Root Folder Index When Updating Subfolders").value_or(1) == 1; });
  return enabled();
}

// The name of a subdirectory, which is first rid of the control bytes that XML cannot carry.
std::string CleanSubfolderName(std::string_view directory, const std::string& name) {
  std::string cleaned = name;
  std::ranges::replace_if(
      cleaned, [](char c) { return IsControl(c) && kWhiteSpace.find(c) == npos; }, '_');
  if (cleaned != name && !RenameListedEntry(directory, name, cleaned)) cleaned += " (Error)";
  return cleaned;
}

std::string_view DisplayName(std::string_view name, FolderLevel level) {
  if (level != FolderLevel::MailboxRoot) return name;
  for (const std::string_view special : kSpecialFolders) {
    if (EqualsNoCase(name, special)) return special;
  }
  return name;
}

std::string WriteTree(const std::vector<std::string>& names) {
  XmlWriter xml(XmlReader::Store);
  xml.Open("folderindex");
  for (const std::string& name : names) xml.Open("folder").CDataElement("name", name).Close();
  return xml.Finish();
}

Rebuild RebuildTreeFile(std::string_view directory, FolderLevel level) {
  const BlockFileLock lock(JoinPath(directory, kRebuildLockFile), kRebuildWait);
  if (!lock.IsLocked()) return Rebuild::Failed;

  // Cleared before the listing, so that a folder made meanwhile raises it anew.
  TestDirtyFlag(directory, DirtyFlag::Subfolders, FlagFiles::Delete);
  if (const auto names = ListSubfolders(directory, level)) {
    const std::string path = JoinPath(directory, kFolderTreeFile);
    const std::string tree = WriteTree(*names);
    const std::optional<std::string> old_tree = GetFileContents(path);
    if (old_tree == tree) return Rebuild::Unchanged;
    // The first look into a folder without subfolders finds nothing new.
    if (ReplaceStampedFile(path, tree)) return !old_tree && names->empty() ? Rebuild::Unchanged : Rebuild::Changed;
  }
  TQ_MakePathDirty(directory);
  return Rebuild::Failed;
}

}  // namespace

void AdvanceFolderTreeStamp(std::string_view mailbox_directory) {
  const BlockFileLock lock(JoinPath(mailbox_directory, kRebuildLockFile), kRebuildWait);
  AdvanceChangeStamp(JoinPath(mailbox_directory, kFolderTreeFile));
}

bool FolderIndexNeedsRebuild(std::string_view directory) {
  return TestDirtyFlag(directory, DirtyFlag::Subfolders) || !FileExists(JoinPath(directory, kFolderTreeFile));
}

bool StoreFolder_CreateFolderIndex(std::string_view directory, FolderLevel level) {
  if (!FolderExists(directory)) return false;
  const Rebuild outcome = RebuildTreeFile(directory, level);
  if (outcome == Rebuild::Changed && level == FolderLevel::Subfolder && SubfoldersStampTheRoot()) {
    if (const auto root = GetEnclosingMailboxPath(directory)) AdvanceFolderTreeStamp(*root);
  }
  return outcome != Rebuild::Failed;
}

std::optional<std::vector<std::string>> ListSubfolders(std::string_view directory, FolderLevel level) {
  const auto entries = ListNames(directory, "*", EntryKind::Directories);
  if (!entries) return std::nullopt;
  std::vector<std::string> names;
  for (const std::string& entry : *entries)
    names.emplace_back(DisplayName(CleanSubfolderName(directory, entry), level));
  return names;
}

std::vector<std::string> LoadFolderIndex(std::string_view directory) {
  if (!StoreXmlIsAvailable()) return {};
  const std::string path = JoinPath(directory, kFolderTreeFile);
  const FileResult<std::string> text = ReadFile(path);
  if (!text) return {};
  const std::optional<XmlDocument> tree = XmlDocument::Parse(*text);
  if (!tree) {
    RemoveFile(path);
    return {};
  }

  std::vector<std::string> names;
  for (const XmlNode folder : tree->Root().Children("folder")) {
    std::string name = folder.Child("name").Text();
    const std::optional<std::string> subdirectory = AppendStoreName(directory, name);
    if (subdirectory && FolderExists(*subdirectory)) names.push_back(std::move(name));
  }
  std::ranges::sort(names, LessNoCase());
  names.erase(std::unique(names.begin(), names.end(), EqualNoCase()), names.end());
  return names;
}

}  // namespace ombrelin
