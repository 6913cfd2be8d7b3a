// Who may use whose folders, as the access lists and share lists of the store say. The files are
// read on every call and without a lock; a missing or damaged one grants nothing.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "store/folders/store_path.h"

namespace ombrelin {

inline constexpr std::string_view kAccessListFile = "_Access.XML";

/// The mailbox name of someone who has not logged in.
inline constexpr std::string_view kAnonymousMailbox = "{$ANONYMOUS}";

/// The path of a folder's access list; nothing when a name is refused.
std::optional<std::string> GetAccessFilePath(std::string_view postoffice, std::string_view mailbox,
                                             std::string_view folder);

/// A user's rights on a shared-folder key: "F" full, "R" read, or whatever else the list holds;
/// nothing when it has no entry for them. An empty key and the user's own give "F". A key of
/// another postoffice gives nothing. The anonymous user owns nothing and is not part of
/// "everyone".
std::optional<std::string> GetAccess(std::string_view key, std::string_view user_mailbox,
                                     std::string_view user_postoffice);

/// A user's rights on one of the postoffice's own areas (the public store, the shared address list), from the access
/// list in its directory, read as GetAccess reads one. An area without a list is read by every user of the postoffice
/// and written by nobody. Nothing for a refused name, the anonymous user or a user without an entry.
std::optional<std::string> GetPostofficeFolderAccess(StoreArea area, std::string_view postoffice,
                                                     std::string_view user_mailbox);

/// A folder's access list as XML text; nothing when it does not load.
std::optional<std::string> GetResourceAccessAsString(std::string_view postoffice, std::string_view mailbox,
                                                     std::string_view folder);

/// How far a user may go in a mailbox.
enum class ShareLevel { None = 0, Full = 2, Partial = 4 };

/// The owner's shares that the user may use, by their path in the mailbox.
std::map<std::string, ShareLevel> GetMailboxShares(std::string_view user_mailbox, std::string_view postoffice,
                                                   std::string_view owner_mailbox);

/// What a user was granted, in the fields of a request's resource. All empty at level None.
struct MailboxAccess {
  ShareLevel Level = ShareLevel::None;
  std::string Owner{};
  std::string Folder{};
  std::string AccessMask{};  ///< "F" or "R"
};

/// A user's access to a folder of `owner_mailbox`: full for the owner, else the best of the
/// shares of that folder and of the whole mailbox. An empty folder asks for the whole mailbox.
MailboxAccess MAPI_GetMailboxResourceAccessLevel(std::string_view postoffice, std::string_view user_mailbox,
                                                 std::string_view owner_mailbox, std::string_view folder);

}  // namespace ombrelin
