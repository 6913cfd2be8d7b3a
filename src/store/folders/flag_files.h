// The flag files by which the server's processes tell each other that a folder changed or mail
// arrived. They need no lock, and a flag that cannot be written is skipped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ombrelin {

inline constexpr std::string_view kChangeFlagFile = "_CHANGE.DTY";
inline constexpr std::string_view kFolderFlagFile = "_FOLDER.DTY";

/// Which flag a test looks for.
enum class DirtyFlag { Items = 0, Subfolders = 1, Any = 2 };

/// Whether a test deletes the flags it finds.
enum class FlagFiles { Keep, Delete };

/// The HTTP service's setting "Indexing Enabled" is 1.
bool IndexingEnabled();

/// Flags that the items of a directory changed behind its index.
void SetDirtyPathNotification(std::string_view directory);

/// The same for a folder given by name; does nothing unless indexing is enabled.
void SetDirtyFolderNotification(std::string_view postoffice, std::string_view mailbox, std::string_view folder);

/// Flags that the subdirectories of a directory changed.
void TQ_MakePathDirty(std::string_view directory);

/// Whether the flag is raised in `directory`, whatever the settings say.
bool TestDirtyFlag(std::string_view directory, DirtyFlag flag, FlagFiles found = FlagFiles::Keep);

/// Whether a directory must be rescanned: the flag is raised, it has no index file, or indexing
/// is not enabled.
bool FilePathIsDirty(std::string_view directory, DirtyFlag flag, FlagFiles found);

/// FilePathIsDirty for the items of a public or mail folder; false for a refused name.
bool GetDirtyFolderNotification(std::string_view postoffice, std::string_view mailbox, std::string_view folder,
                                FlagFiles found);

/// Flags a public or mail folder whose clients are to be notified ("_NOTIFY.NFY").
void SetFolderNotification(std::string_view postoffice, std::string_view mailbox, std::string_view folder);

/// Whether a mail folder holds notify flags. Each is deleted after a second's wait.
bool GetFolderNotification(std::string_view postoffice, std::string_view mailbox, std::string_view folder);

/// What a mailbox's new-message files said.
struct NewMessages {
  int32_t Count = 0;      ///< the highest file number; 0 when there was none
  std::string Headers{};  ///< the text passed in, and after it the lines of that file
};

/// Consumes the new-message files of a mailbox directory. Only when `headers` already holds text
/// are the newest file's lines appended to it, up to 2047 bytes in all.
NewMessages FilePathNewMessageCount(std::string_view mailbox_directory, std::string_view headers = {});

/// The same for a mailbox given by name.
NewMessages GetNewMessageCount(std::string_view postoffice, std::string_view mailbox, std::string_view headers = {});

/// Announces a new message: one file, numbered past those it replaces, holding `headers`.
void SetMessageNotification(std::string_view postoffice, std::string_view mailbox, std::string_view headers);

}  // namespace ombrelin
