/*
 * Claims a URI by its marker text or, with GroupDAV off, by any slash.
 */
#include "foundation/strings.h"
#include "http/configuration.h"
#include "protocols/dav/httpmail/httpmail_methods.h"

namespace ombrelin {

bool HTTPMail_IsHTTPMailRequest(std::string_view uri) {
  return ContainsNoCase(uri, "/TQHTTPMail") || (!GroupDAVStatus() && Contains(uri, "/"));
}

}  // namespace ombrelin
