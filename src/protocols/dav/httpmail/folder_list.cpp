// The folder list: each folder of the mailbox with its counts of messages.
#include "foundation/service_state.h"
#include "foundation/strings.h"
#include "http/configuration.h"
#include "platform/ascii.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "protocols/dav/framework/methods.h"
#include "protocols/dav/httpmail/httpmail_urls.h"
#include "protocols/dav/httpmail/message_headers.h"
#include "protocols/dav/httpmail/propfind_answers.h"
#include "protocols/dav/httpmail/public_store_rights.h"
#include "protocols/dav/httpmail/read_marks.h"
#include "store/folders/store_path.h"

namespace ombrelin {
namespace {

struct FolderCounts {
  int Visible = 0;
  int Unread = 0;
};

/// The directory whose messages a folder entry counts.
std::optional<std::string> CountedDirectory(const MESSAGECOMMANDPACK& command, std::string_view folder) {
  if (!HTTPPublicFoldersEnabled() || !EqualsNoCase(folder, "Public")) return GetHTTPMailFolderPath(command, folder);
  return BuildStorePath(StoreArea::Public, command.Postoffice, {});
}

FolderCounts CountMessages(const MESSAGECOMMANDPACK& command, std::string_view folder, std::string_view directory) {
  FolderCounts counts;
  const ReadMarks marks(command.Postoffice, command.Mailbox, folder);
  for (const std::string& name : ListNames(directory, "*.MAI", EntryKind::Files).value_or({})) {
    if (name.starts_with('.')) continue;
    ++counts.Visible;
    if (!marks.IsRead(name, GetMessageReadStatus(JoinPath(directory, name)))) ++counts.Unread;
  }
  return counts;
}

void GetFolderDetails(const MESSAGECOMMANDPACK& command, std::string_view folder, XmlWriter& xml) {
  const auto directory = CountedDirectory(command, folder);
  const FolderCounts counts = directory ? CountMessages(command, folder, *directory) : FolderCounts();
  const std::string_view special = GetSpecialFolderText(GetSpecialFolder(folder));
  xml.Markup("<D:response>\r\n\t");
  xml.Element("D:href", GetHTTPMailFolderURL(command, folder)).Markup("\r\n\t<D:propstat>\r\n\t\t<D:prop>\r\n");
  xml.Markup("\t\t\t<D:isfolder>1</D:isfolder>\r\n\t\t\t").Element("D:displayname", folder);
  xml.Markup("\r\n\t\t\t").Element("hm:special", special);
  xml.Markup("\r\n\t\t\t<D:hassubs>0</D:hassubs>\r\n\t\t\t<D:nosubs>1</D:nosubs>\r\n\t\t\t");
  xml.Element("hm:unreadcount", counts.Unread).Markup("\r\n\t\t\t").Element("D:visiblecount", counts.Visible);
  xml.Markup("\r\n\t\t\t").Element("hm:special", special);
  xml.Markup("\r\n\t\t</D:prop>\r\n\t\t<D:status>HTTP/1.1 200 OK</D:status>\r\n\t</D:propstat>\r\n</D:response>\r\n");
}

}  // namespace

HttpResponse HTTPMAIL_GETFOLDERINFO(const MESSAGECOMMANDPACK& command, std::string_view folder) {
  XmlWriter xml;
  OpenHTTPMailMultistatus(xml);
  const bool public_folders = HTTPPublicFoldersEnabled();
  const auto public_store = BuildStorePath(StoreArea::Public, command.Postoffice, {});
  const bool lists_public = public_folders && EqualsNoCase(folder, "Public");
  const auto directory = lists_public ? public_store : GetHTTPMailFolderPath(command, {});
  const auto names = directory ? ListNames(*directory, lists_public ? "*.MAI" : "*.",
                                           lists_public ? EntryKind::Any : EntryKind::Directories)
                               : FileResult<std::vector<std::string>>(FileError::PathNotFound);
  for (const std::string& name : names.value_or({})) {
    if (bServiceTerminating) break;
    if (name.starts_with('.') || name.starts_with('_') || StartsWithNoCase(name, "contacts")) continue;
    GetFolderDetails(command, name, xml);
  }
  if (public_folders && public_store && GetPublicStoreRights(command) &&
      !ListNames(*public_store, "*.").value_or({}).empty()) {
    GetFolderDetails(command, "Public", xml);
  }
  xml.Markup("</D:multistatus>\r\n");
  return DavResponse(command, kHttpMultiStatus, xml.Finish());
}

}  // namespace ombrelin
