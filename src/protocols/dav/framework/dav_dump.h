// The transaction dumps of DAV requests ("DAV Debug").
#pragma once

#include <string>
#include <string_view>

#include "http/request_record.h"
#include "http/response.h"
#include "http/transaction_dump.h"

namespace ombrelin {

/// One request's dumps, in its user's directory. Does nothing while dumps are off.
class DavDump {
 public:
  /// Writes "Request-Headers-" and "Request-Body-" + `method`, without the credentials.
  DavDump(const MESSAGECOMMANDPACK& command, std::string_view method);

  /// Writes "Response-Headers-" and "Response-Body-" + the method, and passes the response on.
  const HttpResponse& Response(const HttpResponse& response);

  /// The same in one piece, as "Response-Content-" + the method.
  const HttpResponse& ResponseContent(const HttpResponse& response);

 private:
  std::string method_;
  HTTP_Debug debug_;
};

}  // namespace ombrelin
