// The message list of a folder, in the two forms that clients ask for.
#include "foundation/service_state.h"
#include "foundation/strings.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "protocols/dav/framework/methods.h"
#include "protocols/dav/httpmail/httpmail_urls.h"
#include "protocols/dav/httpmail/message_headers.h"
#include "protocols/dav/httpmail/propfind_answers.h"
#include "protocols/dav/httpmail/read_marks.h"

namespace ombrelin {
namespace {

// GetMessageIDFromMessageRequest refuses ids over 63 bytes, so a longer name would be listed but
// could not be fetched.
constexpr size_t kMaxListedName = 63;

struct RunningCounts {
  int Visible = 0;
  int Unread = 0;
};

void WriteMessage(const MESSAGECOMMANDPACK& command, std::string_view folder, std::string_view name,
                  const MessageHeaders& headers, bool read, PropfindKind form, const RunningCounts& counts,
                  XmlWriter& xml) {
  xml.Markup("<D:response>\r\n").Element("D:href", GetHTTPMailMessageURL(command, folder, name));
  xml.Markup("\r\n<D:propstat>\r\n<D:prop>\r\n").Element("hm:read", read ? 1 : 0);
  xml.Markup("\r\n").Element("m:to", headers.Recipients);
  if (form == PropfindKind::MessageList) xml.Markup("\r\n");
  xml.Element("m:from", headers.Sender).Markup("\r\n").Element("m:subject", headers.Subject);
  xml.Markup("\r\n").Element("m:date", headers.MessageDate).Markup("\r\n");
  // The counts are those so far, this message included. For a read message followed by two unread
  // ones, the unread count runs 0, 1, 2 and the visible count 1, 2, 3, so only the last response
  // holds the totals.
  if (form == PropfindKind::MessageListOL2002) {
    xml.Element("hm:unreadcount", counts.Unread).Markup("\r\n").Element("D:visiblecount", counts.Visible);
    xml.Markup("\r\n");
  }
  xml.Element("D:getcontentlength", headers.MessageSize);
  xml.Markup("\r\n</D:prop>\r\n<D:status>HTTP/1.1 200 OK</D:status>\r\n</D:propstat>\r\n</D:response>\r\n");
}

HttpResponse ListMessages(const MESSAGECOMMANDPACK& command, std::string_view folder, PropfindKind form) {
  XmlWriter xml;
  OpenHTTPMailMultistatus(xml);
  // Contact cards are listed only in the plain form; the other form looks for "*.MAI" in Contacts
  // too.
  const bool is_contacts = form == PropfindKind::MessageList && GetSpecialFolder(folder) == Folder_ENUM::Contacts;
  // An empty name would give the mailbox's own directory, which is not listed as a folder.
  const auto directory = folder.empty() ? std::nullopt : GetHTTPMailFolderPath(command, folder);
  const WithRecipients recipients =
      GetSpecialFolder(folder) == Folder_ENUM::SentItems ? WithRecipients::Yes : WithRecipients::No;
  RunningCounts counts;
  const ReadMarks marks(command.Postoffice, command.Mailbox, directory ? folder : std::string_view());
  // A folder that is missing, refused or unreadable ends up as an empty list in a normal
  // multistatus answer, not as an error.
  const auto names = directory ? ListNames(*directory, is_contacts ? "*.VCF" : "*.MAI", EntryKind::Files)
                               : FileResult<std::vector<std::string>>(FileError::PathNotFound);
  for (const std::string& name : names.value_or({})) {
    // Stopping here still closes the XML below, so the client gets a shorter but well-formed list.
    if (bServiceTerminating) break;
    if (name.starts_with('_') || name.starts_with('.') || name.size() > kMaxListedName) continue;
    const auto headers = GetMessageHeaders(JoinPath(*directory, name), recipients);
    // A file that went away after the names were read is left out and not counted.
    if (!headers) continue;
    // The flag in the file is only the starting value; the caller's read marks have the last word.
    const bool read = marks.IsRead(name, headers->ReadFlag);
    ++counts.Visible;
    if (!read) ++counts.Unread;
    WriteMessage(command, folder, name, *headers, read, form, counts, xml);
  }
  xml.Markup("</D:multistatus>\r\n");
  return DavResponse(command, kHttpMultiStatus, xml.Finish());
}

}  // namespace

HttpResponse HTTPMAIL_GETMESSAGES(const MESSAGECOMMANDPACK& command, std::string_view folder) {
  return ListMessages(command, folder, PropfindKind::MessageList);
}

HttpResponse HTTPMAIL_GETMESSAGES_OL2002(const MESSAGECOMMANDPACK& command, std::string_view folder) {
  return ListMessages(command, folder, PropfindKind::MessageListOL2002);
}

}  // namespace ombrelin
