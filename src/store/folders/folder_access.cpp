#include "store/folders/folder_access.h"

#include "foundation/errors.h"
#include "foundation/files.h"
#include "foundation/strings.h"
#include "platform/paths.h"
#include "store/folders/folder_names.h"
#include "store/folders/shared_folder_key.h"
#include "store/folders/store_path.h"
#include "store/folders/store_xml.h"

namespace ombrelin {
namespace {

constexpr std::string_view kFullRights = "F";
constexpr std::string_view kReadRights = "R";
constexpr std::string_view kEveryone = "{$EVERYONE}";

bool IsAnonymous(std::string_view mailbox) { return EqualsNoCase(mailbox, kAnonymousMailbox); }

bool IsOwner(std::string_view user_mailbox, std::string_view owner_mailbox) {
  return EqualsNoCase(user_mailbox, owner_mailbox) && !IsAnonymous(user_mailbox);
}

std::optional<XmlDocument> LoadAccessList(std::string_view postoffice, std::string_view mailbox,
                                          std::string_view folder) {
  const std::optional<std::string> path = GetAccessFilePath(postoffice, mailbox, folder);
  return path ? LoadStoreXml(*path) : std::nullopt;
}

// The administration tools write names in upper case, and no other spelling counts.
XmlNode FindEntry(const XmlDocument& list, std::string_view postoffice, std::string_view mailbox) {
  const std::string user = ToUpper(Concat(postoffice, "/", mailbox));
  for (const XmlNode item : list.SelectAll("//LIST/ITEM")) {
    if (item.Attribute("USER") == user) return item;
  }
  return {};
}

// The rights of the user's own entry, or else those of everyone's; the anonymous user has only an entry of its own.
std::optional<std::string> RightsInList(const XmlDocument& list, std::string_view postoffice,
                                        std::string_view mailbox) {
  XmlNode entry = FindEntry(list, postoffice, mailbox);
  if (!entry && !IsAnonymous(mailbox)) entry = FindEntry(list, postoffice, kEveryone);
  const std::optional<std::string> rights = entry.ChildText("ACL");
  if (!rights) return std::nullopt;
  return std::string(Trim(*rights));
}

bool IsWholeMailbox(std::string_view share) { return share.empty() || share == "/" || share == "\\"; }

ShareLevel BestShareOf(std::string_view folder, const std::map<std::string, ShareLevel>& shares) {
  ShareLevel best = ShareLevel::None;
  for (const auto& [share, level] : shares) {
    const bool applies = IsWholeMailbox(share) || RelativeFolderMatches(share, folder);
    if (applies && best != ShareLevel::Full) best = level;
  }
  return best;
}

}  // namespace

std::optional<std::string> GetAccessFilePath(std::string_view postoffice, std::string_view mailbox,
                                             std::string_view folder) {
  if (!folder.empty() && IsPathSeparator(folder.front())) folder.remove_prefix(1);
  StoreArea area = StoreArea::Mail;
  if (StartsWithNoCase(folder, kFileRootFolderName)) {
    // "$FILEROOTx" opens the whole file area, so the list of its folder "x" must not speak for it.
    if (!RelativeFolderIsFileRootFolder(folder)) return std::nullopt;
    area = StoreArea::Files;
    folder.remove_prefix(kFileRootFolderName.size());
  }
  const std::optional<std::string> directory = BuildStorePath(area, postoffice, mailbox, folder);
  if (!directory) return std::nullopt;
  return JoinPath(*directory, kAccessListFile);
}

std::optional<std::string> GetAccess(std::string_view key, std::string_view user_mailbox,
                                     std::string_view user_postoffice) {
  return Guarded(std::nullopt, [&]() -> std::optional<std::string> {
    if (user_mailbox.empty()) return std::nullopt;
    if (key.empty()) return std::string(kFullRights);

    const std::string owner = GetSharedFolderMailbox(key);
    const std::string folder = GetSharedFolderPath(key);
    if (!EqualsNoCase(GetSharedFolderPostoffice(key), user_postoffice) || !IsValidStoreName(user_postoffice) ||
        !IsValidStoreName(owner) || !IsValidFolderPath(folder)) {
      return std::nullopt;
    }
    if (IsOwner(user_mailbox, owner)) return std::string(kFullRights);

    const std::optional<XmlDocument> list = LoadAccessList(user_postoffice, owner, folder);
    if (!list) return std::nullopt;
    return RightsInList(*list, user_postoffice, user_mailbox);
  });
}

std::optional<std::string> GetPostofficeFolderAccess(StoreArea area, std::string_view postoffice,
                                                     std::string_view user_mailbox) {
  return Guarded(std::nullopt, [&]() -> std::optional<std::string> {
    const std::optional<std::string> directory = BuildStorePath(area, postoffice, {});
    if (!directory || user_mailbox.empty() || IsAnonymous(user_mailbox)) return std::nullopt;
    const std::string path = JoinPath(*directory, kAccessListFile);
    if (!FileExists(path)) return std::string(kReadRights);

    const std::optional<XmlDocument> list = LoadStoreXml(path);
    if (!list) return std::nullopt;
    std::optional<std::string> rights = RightsInList(*list, postoffice, user_mailbox);
    if (!rights || rights->empty()) return std::nullopt;
    return rights;
  });
}

std::optional<std::string> GetResourceAccessAsString(std::string_view postoffice, std::string_view mailbox,
                                                     std::string_view folder) {
  return Guarded(std::nullopt, [&]() -> std::optional<std::string> {
    const std::optional<XmlDocument> list = LoadAccessList(postoffice, mailbox, folder);
    if (!list) return std::nullopt;
    return list->Xml();
  });
}

std::map<std::string, ShareLevel> GetMailboxShares(std::string_view user_mailbox, std::string_view postoffice,
                                                   std::string_view owner_mailbox) {
  return Guarded({}, [&] {
    std::map<std::string, ShareLevel> shares;
    const std::optional<std::string> root = BuildStorePath(StoreArea::Mail, postoffice, owner_mailbox);
    const std::optional<XmlDocument> list = root ? LoadStoreXml(JoinPath(*root, "_Shares.xml")) : std::nullopt;
    if (!list) return shares;

    for (const XmlNode share : list->SelectAll("//SHARES/SHARE")) {
      const std::optional<std::string> resource = share.ChildText("RESOURCE");
      if (!resource) continue;
      const std::string_view folder = Trim(*resource);
      const auto rights = GetAccess(BuildSharedFolderKey(postoffice, owner_mailbox, folder), user_mailbox, postoffice);
      if (rights) shares.emplace(folder, rights->starts_with(kFullRights) ? ShareLevel::Full : ShareLevel::Partial);
    }
    return shares;
  });
}

MailboxAccess MAPI_GetMailboxResourceAccessLevel(std::string_view postoffice, std::string_view user_mailbox,
                                                 std::string_view owner_mailbox, std::string_view folder) {
  if (!IsValidStoreName(owner_mailbox) || !IsValidFolderPath(folder)) return {};
  const ShareLevel level = IsOwner(user_mailbox, owner_mailbox)
                               ? ShareLevel::Full
                               : BestShareOf(folder, GetMailboxShares(user_mailbox, postoffice, owner_mailbox));
  if (level == ShareLevel::None) return {};
  return {.Level = level,
          .Owner = std::string(owner_mailbox),
          .Folder = std::string(folder),
          .AccessMask = std::string(level == ShareLevel::Full ? kFullRights : kReadRights)};
}

}  // namespace ombrelin
