// GET and HEAD of a file.
#include "foundation/url_coding.h"
#include "http/logs/activity_log.h"
#include "http/logs/w3c_log.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "protocols/dav/files/file_area_methods.h"
#include "protocols/dav/files/file_area_target.h"
#include "protocols/dav/files/file_items.h"
#include "protocols/dav/files/file_sender.h"
#include "protocols/dav/framework/conditional_get.h"
#include "protocols/dav/framework/dav_dump.h"
#include "protocols/dav/framework/send_file.h"

namespace ombrelin {
namespace {

HttpResponse SendRequestedFile(MESSAGECOMMANDPACK& command) {
  const auto target = GetFileAreaTarget(command, command.RequestURI);
  const auto folder = target ? target->ParentFolder() : std::nullopt;
  if (!folder || target->Path.Name.empty()) return NotFoundResponse(command);
  command.ItemData.Folder = *folder;

  const std::string id = GetItemIDFromRequest(target->Postoffice, target->Mailbox, *folder, target->Path.Name);
  const auto directory = target->Directory(*folder);
  if (id.empty() || !directory) return NotFoundResponse(command);
  command.ItemData.ItemId = id;

  const std::string path = JoinPath(*directory, id);
  // Opened at once, so that its version and, unless the process holds them, its bytes come through one look.
  const auto file = File::Open(path, OpenMode::Read);
  const auto version = file ? file->Info() : FileResult<FileInfo>(file.Error());
  if (!version) return NotFoundResponse(command);
  const std::string tag = FileAreaEntityTag(id, *version);
  if (ClientHasVersion(command, QuoteHeaderParameter(tag), version->Modified)) {
    return NotModifiedResponse(command, QuoteHeaderParameter(tag));
  }
  const std::string name = String_URLEncode(target->Path.Name);
  return DAV_SendFile(command, {.Path = path,
                                .Opened = &*file,
                                .Version = *version,
                                .EntityTag = tag,
                                .FileName = name,
                                .HeadersOnly = command.HasMethod("HEAD"),
                                .Range = ParseRangeHeader(command)});
}

}  // namespace

HandlerReply DAV_MsgGET(const RequestAttributes&, MESSAGECOMMANDPACK& command) {
  DavDump dump(command, "GET");
  AddToActivityLogFile(command);
  const HttpResponse response = SendRequestedFile(command);
  W3CLogTransaction(command);
  return dump.ResponseContent(response);
}

}  // namespace ombrelin
