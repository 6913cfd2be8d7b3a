// Store paths for the folder that a request works on.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "store/folders/folder_paths.h"

namespace ombrelin {

/// The names of a request that say where it works. Unless a function says otherwise, the mailbox
/// is `ResourceMailbox`, or `Mailbox` when that is empty. A refused name gives no path.
struct RequestFolder {
  std::string Postoffice{};
  std::string Mailbox{};          ///< who logged in
  std::string TargetMailbox{};    ///< whom they act as
  std::string ResourceMailbox{};  ///< whose resource the URL names
  std::string Folder{};
};

/// The file of an item in any folder, as GetPhysicalMessageFileName_Ex2 gives it.
std::optional<std::string> GetPhysicalMessageFileName(const RequestFolder& request, std::string_view message_id);

/// The file of an item in a public or mail folder.
std::optional<std::string> GetPhysicalMessageFileName_Ex(const RequestFolder& request, std::string_view message_id);

/// The file for a new message in a public or mail folder.
std::optional<std::string> GetPhysicalMessageFileNameWithNewID(const RequestFolder& request);

/// The working copy of an item in a public or mail folder: "_" and its id.
std::optional<std::string> GetPhysicalMessageTempFileName(const RequestFolder& request, std::string_view message_id);

/// The folder's directory, as StoreIndex_SetPhyscialFolderPath gives it.
std::optional<std::string> GetPhysicalFolderPath(const RequestFolder& request,
                                                 CreateMissing create = CreateMissing::Yes);

/// PUBROOT for a public folder, else the mailbox's directory under MAILROOT.
std::optional<std::string> GetPhysicalFolderRootPath(const RequestFolder& request);

/// PUBROOT for a public folder, else the resource mailbox's directory under FILEROOT or MAILROOT.
/// In the latter case an empty `TargetMailbox` first takes the part of `Mailbox` before "@", and
/// an empty `ResourceMailbox` takes `TargetMailbox`.
std::optional<std::string> GetPhysicalMailboxRootPath(RequestFolder& request);

}  // namespace ombrelin
