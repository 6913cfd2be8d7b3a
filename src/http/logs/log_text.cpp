/*
 * Builds a new string from the parts of a text that may be shown and leaves the input unchanged.
 * WithoutCredentials passes the URL of the request line through WithoutURLCredentials, then
 * filters the headers line by line and adds the body as it is. A body that carries a SyncML login
 * therefore needs WithoutSyncMLCredentials as well.
 */
#include "http/logs/log_text.h"

#include <algorithm>

#include "foundation/strings.h"

namespace ombrelin {

std::string NormalizeMessage(std::string_view text) {
  return ReplaceMultipleStrings(text, {{"\r\n", "{CRLF}"}, {"\n", "{LF}"}});
}

std::string WithoutSyncMLCredentials(std::string_view body) {
  std::string shown;
  // Each round copies up to the tag and skips to its closing tag, which the next copy then
  // includes: "<Cred>x</Cred>" becomes "<Cred></Cred>". Without a closing tag the rest of the body
  // is dropped.
  for (size_t start = stristr(body, "<Cred"); start != npos; start = stristr(body, "<Cred")) {
    shown.append(body.substr(0, start)).append("<Cred>");
    body.remove_prefix(std::min(stristr(body, "</Cred", start), body.size()));
  }
  return shown.append(body);
}

std::string WithoutURLCredentials(std::string_view url) {
  const size_t scheme = url.find("://");
  if (scheme == npos || url.substr(0, scheme).find_first_of(" /?#") != npos) return std::string(url);
  const size_t authority = scheme + 3;
  const size_t end = std::min(url.find_first_of("/?# ", authority), url.size());
  // The last "@" of the authority ends the login, so a password that itself holds an "@" is
  // removed whole.
  const size_t at = url.substr(0, end).rfind('@');
  if (at == npos || at < authority) return std::string(url);
  return Concat(url.substr(0, authority), url.substr(at + 1));
}

std::string WithoutCredentials(std::string_view request) {
  const std::string_view headers = request.substr(0, request.find("\r\n\r\n"));
  std::string kept;
  kept.reserve(request.size());

  // The request line: its method, then the URL, which some clients send with a login in it.
  const std::string_view request_line = headers.substr(0, headers.find_first_of("\r\n"));
  const size_t method_end = request_line.find(' ');
  const size_t url = method_end == npos ? request_line.size() : method_end + 1;
  const size_t url_end = std::min(request_line.find(' ', url), request_line.size());
  kept.append(request_line.substr(0, url)).append(WithoutURLCredentials(request_line.substr(url, url_end - url)));

  bool in_secret = false;
  // The rest begins with the end of the request line, such as " HTTP/1.1". Its leading blank looks
  // like a continuation, but in_secret is still false, so it is kept.
  for (std::string_view rest = headers.substr(url_end); !rest.empty();) {
    const size_t line_end = rest.find('\n');
    const std::string_view line = rest.substr(0, line_end == npos ? npos : line_end + 1);
    rest.remove_prefix(line.size());

    const bool is_continuation = line.starts_with(' ') || line.starts_with('\t');
    // A folded header goes on in lines that begin with a blank or a tab, and these hold part of
    // the secret too.
    if (in_secret && is_continuation) continue;

    const std::string_view name = TerminateAtChar(line, ':');
    in_secret = name != line && EqualsAnyNoCase(Trim(name), {"Authorization", "Proxy-Authorization", "Cookie"});
    if (in_secret) {
      // Only the line's own ending is kept after the colon, so the headers that follow stay on
      // lines of their own.
      kept.append(name).append(":").append(line.substr(TrimRight(line, "\r\n").size()));
    } else {
      kept.append(line);
    }
  }
  return kept.append(request.substr(headers.size()));
}

std::string LogField(std::string_view text) {
  std::string field(text);
  std::ranges::replace_if(field, IsControl, ' ');
  return field;
}

}  // namespace ombrelin
