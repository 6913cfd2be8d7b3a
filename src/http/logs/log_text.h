// Making text that came from outside fit for a log.
#pragma once

#include <string>
#include <string_view>

namespace ombrelin {

/// The text on one line: every CR LF shown as "{CRLF}", then every other LF as "{LF}".
std::string NormalizeMessage(std::string_view text);

/// A request or header block in which the "Authorization:", "Proxy-Authorization:" and "Cookie:" lines have their
/// names only. Cut a text after this, never before.
std::string WithoutCredentials(std::string_view request);

/// A SyncML message with the content of each `Cred` left out, since it carries a login.
std::string WithoutSyncMLCredentials(std::string_view body);

/// The text with a blank for every control character, so that it can forge neither a line nor a column.
std::string LogField(std::string_view text);

}  // namespace ombrelin
