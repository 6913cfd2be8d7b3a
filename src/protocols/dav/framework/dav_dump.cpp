/*
 * Writes a request's headers and body when constructed, then its response when handed one, all
 * through the one debug_ that the constructor sets up.
 */
#include "protocols/dav/framework/dav_dump.h"

#include "foundation/strings.h"
#include "http/configuration.h"
#include "http/logs/log_text.h"
#include "http/url_scheme.h"
#include "store/folders/folder_access.h"
#include "store/folders/store_path.h"

namespace ombrelin {

DavDump::DavDump(const MESSAGECOMMANDPACK& command, std::string_view method) : method_(method) {
  if (!CALDAV_LogTransactions()) return;
  // Without a login of its own, the request is filed under the owner of the resource it asks for.
  const bool is_stranger = command.Mailbox.empty() || command.Mailbox == kAnonymousMailbox;
  const std::string user =
      is_stranger ? GetPrincipalUserName(command.Resource.ResourceMailbox, command.Resource.ResourcePostoffice)
                  : GetPrincipalUserName(command.Mailbox, command.Postoffice);
  const auto directory = AppendStoreName(initDAVLogDirectoryRoot(), user);
  // When the user's name gives no directory, debug_ stays as default-constructed and nothing of
  // the request is dumped.
  if (!directory) return;
  debug_ = HTTP_Debug(*directory, true);
  debug_.Dump("Request-Headers-" + method_, WithoutCredentials(command.Headers));
  debug_.Dump("Request-Body-" + method_, command.Body);
}

const HttpResponse& DavDump::Response(const HttpResponse& response) {
  debug_.Dump("Response-Headers-" + method_, response.HeaderText());
  debug_.Dump("Response-Body-" + method_, response.BodyText());
  return response;
}

const HttpResponse& DavDump::ResponseContent(const HttpResponse& response) {
  // The test comes first so that the joined text is asked for only while dumps are on.
  if (debug_.IsEnabled()) debug_.Dump("Response-Content-" + method_, response.Text());
  return response;
}

}  // namespace ombrelin
