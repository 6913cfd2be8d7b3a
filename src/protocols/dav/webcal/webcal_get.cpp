#include "http/plain_answers.h"
#include "http/url_scheme.h"
#include "protocols/dav/framework/dav_dump.h"
#include "protocols/dav/framework/send_file.h"
#include "protocols/dav/webcal/webcal.h"
#include "protocols/dav/webcal/webcal_files.h"

namespace ombrelin {

std::optional<HandlerReply> WEBCAL_HTTPMsgGET(const RequestAttributes&, MESSAGECOMMANDPACK& command) {
  const auto name = WEBCAL_GetFileNameFromRequest(command.RequestURI);
  if (!name && WEBCAL_NamesWholeCalendar(command.RequestURI)) return std::nullopt;
  DavDump dump(command, "GET");
  if (!name) return LoggedReply(command, dump.Response(NotFoundResponse(command)));
  const auto path = PublishedCalendarPath(command, *name);
  if (!path) return LoggedReply(command, dump.Response(NotFoundResponse(command)));
  const SentFile file{
      .Path = *path, .EntityTag = *name, .ContentType = "text/calendar", .HeadersOnly = command.HasMethod("HEAD")};
  return LoggedReply(command, dump.ResponseContent(HTTPRESPONSE_SENDFILE(command, file)));
}

}  // namespace ombrelin
