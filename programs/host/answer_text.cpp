/*
 * Finds the "Connection" line in an answer's header, so that a caller can keep it or cut it out by
 * offsets. The body is cut off first and cannot match.
 */
#include "host/answer_text.h"

#include <boost/beast/core/string.hpp>

namespace ombrelin::host {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kField = "connection:";

// Splits the list at commas and compares whole options without regard to case: "Upgrade,
// Keep-Alive" matches at its second option.
bool NamesKeepAlive(std::string_view value) {
  while (!value.empty()) {
    const size_t comma = value.find(',');
    std::string_view option = value.substr(0, comma);
    while (option.starts_with(' ') || option.starts_with('\t')) option.remove_prefix(1);
    while (option.ends_with(' ') || option.ends_with('\t')) option.remove_suffix(1);
    if (boost::beast::iequals(option, "keep-alive")) return true;
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return false;
}

}  // namespace

ConnectionLine FindConnectionLine(std::string_view answer) {
  const size_t header_end = answer.find("\r\n\r\n");
  // The last field keeps its CRLF, so the search for a line's end below cannot miss.
  const std::string_view header = answer.substr(0, header_end == std::string_view::npos ? 0 : header_end + 2);
  const size_t status_end = header.find(kLineEnd);
  if (status_end == std::string_view::npos) return {};
  for (size_t begin = status_end + 2; begin < header.size();) {
    // For "HTTP/1.1 200 OK", then "Connection: close", `begin` is 17 and `end` 36, past the CRLF.
    const size_t end = header.find(kLineEnd, begin) + 2;
    const std::string_view line = header.substr(begin, end - begin - 2);
    if (line.size() >= kField.size() && boost::beast::iequals(line.substr(0, kField.size()), kField)) {
      return {begin, end, NamesKeepAlive(line.substr(kField.size()))};
    }
    begin = end;
  }
  return {status_end + 2, status_end + 2};
}

}  // namespace ombrelin::host
