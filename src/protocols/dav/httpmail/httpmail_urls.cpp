/*
 * Finds the folder and message that a URL names by counting its "/"-separated items, and builds
 * the matching directories and URLs. A folder lookup first tests that the URL lies below the
 * virtual directory, then that it names no other user, and then decodes and checks the folder. For
 * a request URI, an empty string means that nothing is named and nullopt that the name is refused,
 * so callers must keep the two apart. The virtual directory and the folder position are shared by
 * the whole process.
 */
#include "protocols/dav/httpmail/httpmail_urls.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "foundation/strings.h"
#include "foundation/url_coding.h"
#include "http/configuration.h"
#include "http/url_scheme.h"
#include "platform/ascii.h"
#include "protocols/dav/framework/client_names.h"
#include "store/folders/store_path.h"

namespace ombrelin {
namespace {

constexpr size_t kMaxFolderName = 255;
constexpr size_t kMaxMessageId = 63;

struct VirtualDirectory {
  std::mutex Mutex;
  std::string Text = "/tqhttpmail/data/";
};

// Built once, on first use, even when several threads arrive together.
VirtualDirectory& TheVirtualDirectory() {
  static VirtualDirectory directory;
  return directory;
}

std::atomic<int> folder_position = 6;

struct SpecialFolder {
  std::string_view Name;
  Folder_ENUM Kind;
  std::string_view Text;
};

constexpr SpecialFolder kSpecialFolders[] = {
    {"Public", Folder_ENUM::Public, "msnpromo"},      {"Sent Items", Folder_ENUM::SentItems, "sentitems"},
    {"Inbox", Folder_ENUM::Inbox, "inbox"},           {"Deleted Items", Folder_ENUM::DeletedItems, "deleteditems"},
    {"Bulk Mail", Folder_ENUM::BulkMail, "bulkmail"}, {"Contacts", Folder_ENUM::Contacts, "contacts"},
};

/// The decoded item of a URL at a 1-based position; empty when there is none.
std::string DecodedItem(std::string_view url, int position) {
  // The split comes before the decoding, so that an escaped "%2f" stays inside its item and cannot
  // shift the count. In "/tqhttpmail/data/user@office/folders/Inbox/1.MAI" item 1 is empty, 4 is
  // the user, 6 the folder and 7 the message.
  const std::string_view path = TerminateAtChar(url, '?');
  const std::vector<std::string_view> items = SplitDelimitedString(path, '/');
  if (position < 1 || static_cast<size_t>(position) > items.size()) return {};
  return DecodeURLSegment(items[static_cast<size_t>(position) - 1]);
}

std::optional<std::string> CheckedFolder(std::string folder) {
  // No folder is not a refusal: the empty name is passed on as it is.
  if (folder.empty()) return folder;
  if (folder.size() > kMaxFolderName || !IsValidStoreName(folder) || folder.starts_with('_') ||
      folder.starts_with('.') || std::ranges::any_of(folder, IsControl)) {
    return std::nullopt;
  }
  return folder;
}

/// Whether a URL, absolute or not, lies below the virtual directory. Folders and messages are counted from its start,
/// so in any other URL, which reaches HTTPMail only as the last handler, there are none.
bool IsBelowVirtualDir(std::string_view url) {
  // Skipping the three bytes of "://" makes the search find the slash that ends the host. A URL
  // with a host alone leaves an empty path.
  if (const size_t scheme = url.find("://"); scheme != npos) {
    const size_t path = url.find('/', scheme + 3);
    url = path == npos ? std::string_view() : url.substr(path);
  }
  return StartsWithNoCase(url, GetHTTPMailVirtualDir());
}

/// Whether a URL's user "@" postoffice, two items before its folder, is the caller's, or it names nobody. The folders
/// are always the caller's own, so a URL of anybody else's must not reach them.
bool NamesCaller(const MESSAGECOMMANDPACK& command, std::string_view url, int folder_position) {
  // The parameter hides the global position, because an absolute URL counts from another one. With
  // 6 the user is item 4.
  const std::string user = DecodedItem(url, folder_position - 2);
  if (!Contains(user, "@")) return true;
  return EqualsNoCase(user, Concat(command.Mailbox, "@", command.Postoffice));
}

}  // namespace

std::string GetHTTPMailVirtualDir() {
  VirtualDirectory& directory = TheVirtualDirectory();
  // The text is copied under the lock, so no caller keeps a reference to a string that another
  // thread may replace.
  const std::scoped_lock lock(directory.Mutex);
  return directory.Text;
}

// The directory needs a "/" at both ends, since the URL builders add none. One with more or fewer
// items than the default also needs another folder position.
void SetHTTPMailVirtualDir(std::string_view directory) {
  VirtualDirectory& shared = TheVirtualDirectory();
  const std::scoped_lock lock(shared.Mutex);
  shared.Text = directory;
}

int GetExpectedFolderSlashPos() { return folder_position; }

void SetExpectedFolderSlashPos(int position) { folder_position = position; }

Folder_ENUM GetSpecialFolder(std::string_view folder) {
  for (const SpecialFolder& special : kSpecialFolders) {
    if (EqualsNoCase(special.Name, folder)) return special.Kind;
  }
  return Folder_ENUM::Other;
}

std::string_view GetSpecialFolderText(Folder_ENUM folder) {
  // Other has no row, so it falls through to the empty text.
  for (const SpecialFolder& special : kSpecialFolders) {
    if (special.Kind == folder) return special.Text;
  }
  return {};
}

std::optional<std::string> GetRFPFromFolderRequest(const MESSAGECOMMANDPACK& command) {
  if (!IsBelowVirtualDir(command.RequestURI)) return std::string();
  if (!NamesCaller(command, command.RequestURI, GetExpectedFolderSlashPos())) return std::nullopt;
  return CheckedFolder(DecodedItem(command.RequestURI, GetExpectedFolderSlashPos()));
}

// The user is not checked here. GetMessageRequest relies on GetRFPFromFolderRequest for that, with
// the same URI.
std::optional<std::string> GetMessageIDFromMessageRequest(std::string_view uri) {
  if (!IsBelowVirtualDir(uri)) return std::string();
  std::string id = DecodedItem(uri, GetExpectedFolderSlashPos() + 1);
  if (id.empty()) return id;
  if (id.size() > kMaxMessageId || !IsClientItemId(id)) return std::nullopt;
  return id;
}

std::optional<std::string> GetDestinationFolder(const MESSAGECOMMANDPACK& command) {
  const auto destination = command.Header("Destination");
  if (!destination || !IsBelowVirtualDir(*destination)) return std::nullopt;
  const int position = GetExpectedFolderSlashPos() + (Contains(*destination, "://") ? 2 : 0);
  if (!NamesCaller(command, *destination, position)) return std::nullopt;
  auto folder = CheckedFolder(DecodedItem(*destination, position));
  // A destination must name a folder, so here an empty name is refused too.
  if (!folder || folder->empty()) return std::nullopt;
  return folder;
}

bool IsPublicStoreFolder(std::string_view folder) {
  // With public folders off, "Public" is an ordinary folder of the caller's mailbox.
  return EqualsNoCase(folder, "Public") && HTTPPublicFoldersEnabled();
}

std::optional<std::string> GetHTTPMailFolderPath(const MESSAGECOMMANDPACK& command, std::string_view folder) {
  // The public store belongs to the postoffice, so neither mailbox nor folder enters its path.
  if (IsPublicStoreFolder(folder)) return BuildStorePath(StoreArea::Public, command.Postoffice, {});
  return BuildStorePath(StoreArea::Mail, command.Postoffice, command.Mailbox, folder);
}

std::string GetHTTPMailUserURL(const MESSAGECOMMANDPACK& command) {
  // Mailbox and postoffice are escaped apart, which leaves the "@" between them as it is.
  return Concat("http://", command.HostName, GetHTTPMailVirtualDir(), EncodeDataInURLAsHexChars(command.Mailbox), "@",
                EncodeDataInURLAsHexChars(command.Postoffice));
}

std::string GetHTTPMailFolderURL(const MESSAGECOMMANDPACK& command, std::string_view folder, std::string_view folders) {
  return Concat(GetHTTPMailUserURL(command), folders, EncodeDataInURLAsHexChars(folder), "/");
}

std::string GetHTTPMailMessageURL(const MESSAGECOMMANDPACK& command, std::string_view folder, std::string_view name,
                                  std::string_view folders) {
  return Concat(GetHTTPMailFolderURL(command, folder, folders), EncodeDataInURLAsHexChars(name));
}

}  // namespace ombrelin
