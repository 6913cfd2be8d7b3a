#include "http/logs/log_text.h"

#include <algorithm>

#include "foundation/strings.h"

namespace ombrelin {

std::string NormalizeMessage(std::string_view text) {
  return ReplaceMultipleStrings(text, {{"\r\n", "{CRLF}"}, {"\n", "{LF}"}});
}

std::string WithoutSyncMLCredentials(std::string_view body) {
  std::string shown;
  for (size_t start = stristr(body, "<Cred"); start != npos; start = stristr(body, "<Cred")) {
    shown.append(body.substr(0, start)).append("<Cred>");
    body.remove_prefix(std::min(stristr(body, "</Cred", start), body.size()));
  }
  return shown.append(body);
}

std::string WithoutCredentials(std::string_view request) {
  const std::string_view headers = request.substr(0, request.find("\r\n\r\n"));
  std::string kept;
  kept.reserve(request.size());

  bool in_secret = false;
  for (std::string_view rest = headers; !rest.empty();) {
    const size_t line_end = rest.find('\n');
    const std::string_view line = rest.substr(0, line_end == npos ? npos : line_end + 1);
    rest.remove_prefix(line.size());

    const bool is_continuation = line.starts_with(' ') || line.starts_with('\t');
    if (in_secret && is_continuation) continue;

    const std::string_view name = TerminateAtChar(line, ':');
    in_secret = name != line && EqualsAnyNoCase(Trim(name), {"Authorization", "Proxy-Authorization", "Cookie"});
    if (in_secret) {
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
