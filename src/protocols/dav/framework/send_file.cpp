#include "protocols/dav/framework/send_file.h"

#include "foundation/printf.h"
#include "foundation/strings.h"
#include "http/plain_answers.h"
#include "http/usage_pages.h"
#include "platform/file.h"
#include "platform/process.h"

namespace ombrelin {
namespace {

HttpResponse& SetContent(HttpResponse& response, std::string content, bool headers_only) {
  return headers_only ? response.ContentLength(content.size()) : response.Body(std::move(content));
}

std::string Attachment(std::string_view name) { return "attachment;filename=" + QuoteHeaderParameter(name); }

}  // namespace

HttpResponse HTTPRESPONSE_SENDFILE(const MESSAGECOMMANDPACK& command, const SentFile& file) {
  HttpResponse response(kHttpOk);
  response.ConnectionClose().StandardHeaders(command);
  if (auto content = ReadFile(file.Path)) {
    response.Header("Content-Type", Concat(file.ContentType, "; charset=utf-8"));
    if (!file.FileName.empty()) response.Header("Content-Disposition", Attachment(file.FileName));
    SetContent(response, std::move(*content), file.HeadersOnly).Header("ETag", QuoteHeaderParameter(file.EntityTag));
    return response;
  }
  if (Contains(file.Path, "robots.txt")) {
    return SetContent(response.Header("Content-Disposition", Attachment("robots.txt")), "\r\n", file.HeadersOnly);
  }
  WriteStandardOutput(Printf("Could not read requested message file %s\n", file.Path));
  return NotFoundResponse(command);
}

HttpResponse NotFoundResponse(const MESSAGECOMMANDPACK& command) {
  return TQ_HTTP_Response(&command, kHttpNotFound, command.HasMethod("HEAD") ? "" : GetServicesUsagePage());
}

}  // namespace ombrelin
