// Making text that came from outside fit for a log.
#pragma once

#include <string>
#include <string_view>

namespace ombrelin {

/// The text on one line: every CR LF shown as "{CRLF}", then every other LF as "{LF}".
std::string NormalizeMessage(std::string_view text);

/// An absolute URL without the "user:password@" of its authority; any other text as it is.
std::string WithoutURLCredentials(std::string_view url);

/// A request or header block in which the "Authorization:", "Proxy-Authorization:" and "Cookie:" lines have their
/// names only, and the URL of the request line has no "user:password@". Cut a text after this, never before.
std::string WithoutCredentials(std::string_view request);

/// A SyncML message with the content of each `Cred` left out, since it carries a login.
std::string WithoutSyncMLCredentials(std::string_view body);

/// The text with a blank for every control character, so that it can forge neither a line nor a column.
std::string LogField(std::string_view text);

}  // namespace ombrelin
