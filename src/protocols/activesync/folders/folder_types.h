// What a device is told a folder is for, and how a folder is written in an answer.
#pragma once

#include <string>
#include <string_view>

#include "protocols/activesync/body_writer.h"

namespace ombrelin {

enum class AS_FolderType {
  Inbox = 2,
  Drafts = 3,
  DeletedItems = 4,
  SentItems = 5,
  Outbox = 6,
  Tasks = 7,
  Calendar = 8,
  Contacts = 9,
  Notes = 10,
  Journal = 11,
  UserMail = 12,
  UserCalendar = 13,
  UserContacts = 14,
  UserTasks = 15,
  RecipientInfo = 19,
};

/// The type that a relative path has by its name alone.
AS_FolderType dwGetFolderTypeFromId(std::string_view folder);

/// The same, but a folder without a well-known name has the type of its "container-class".
AS_FolderType GetFolderTypeInStore(std::string_view postoffice, std::string_view mailbox, std::string_view folder);

/// The type under which another user's folder is shown: a device has only one default calendar, and so on.
AS_FolderType AsSharedFolderType(AS_FolderType type);

/// Whether it is one of the folders that a device is never told have been deleted.
bool IsSpecialFolder(std::string_view folder);

struct ListedFolder {
  std::string ClientId;
  std::string ParentId;
  std::string Name;  ///< In the store's form.
  AS_FolderType Type = AS_FolderType::UserMail;
};

/// Whether the device has asked to be told which folder is the one for junk.
enum class FolderAnnotations { No, Yes };

/// Writes the elements of one folder.
void AddFolderToStream(AS_Writer& xml, const ListedFolder& folder,
                       FolderAnnotations annotations = FolderAnnotations::No);

}  // namespace ombrelin
