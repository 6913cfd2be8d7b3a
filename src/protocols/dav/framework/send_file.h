// Sending a file of the store as it is.
#pragma once

#include <string_view>

#include "http/request_record.h"
#include "http/response.h"

namespace ombrelin {

struct SentFile {
  std::string_view Path{};         ///< empty for a name that was refused
  std::string_view EntityTag{};    ///< without its quotes
  std::string_view ContentType{};  ///< "; charset=utf-8" is added
  std::string_view FileName{};     ///< when given, the file is offered as an attachment
  bool HeadersOnly = false;
};

/// 200 with the file. One that cannot be read is 404 with the services page, but an empty "robots.txt" is made up.
HttpResponse HTTPRESPONSE_SENDFILE(const MESSAGECOMMANDPACK& command, const SentFile& file);

/// 404 with the services page.
HttpResponse NotFoundResponse(const MESSAGECOMMANDPACK& command);

}  // namespace ombrelin
