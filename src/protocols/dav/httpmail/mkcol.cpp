// MKCOL: a new folder of the mailbox.
#include "http/logs/activity_log.h"
#include "http/logs/w3c_log.h"
#include "protocols/dav/httpmail/httpmail_methods.h"
#include "protocols/dav/httpmail/httpmail_urls.h"
#include "store/folders/folder_directories.h"

namespace ombrelin {
namespace {

bool CreateFolder(MESSAGECOMMANDPACK& command) {
  const auto folder = GetRFPFromFolderRequest(command);
  if (!folder || folder->empty()) return false;
  command.ItemData.Folder = *folder;
  const auto directory = GetHTTPMailFolderPath(command, *folder);
  return directory && TQ_CreateDirectory_Ex(*directory) != DirectoryCreation::Failed;
}

}  // namespace

HandlerReply HTTPMsgMKCOL(const RequestAttributes&, MESSAGECOMMANDPACK& command) {
  AddToActivityLogFile(command);
  const HttpResponse response = DavResponse(command, CreateFolder(command) ? kHttpCreated : kHttpBadRequest);
  W3CLogTransaction(command);
  return response;
}

}  // namespace ombrelin
