// Raw HTTP requests for tests.
#pragma once

#include <string>
#include <string_view>

#include "foundation/base64.h"
#include "foundation/strings.h"

namespace ombrelin {

/// `line` is a method and a URI; each of `headers` ends in CR LF.
inline std::string RawRequest(std::string_view line, std::string_view headers = {}, std::string_view body = {}) {
  return Concat(line, " HTTP/1.1\r\nHost: mail.example.test\r\n", headers, "\r\n", body);
}

/// The header line of a Basic login.
inline std::string BasicAuthorization(std::string_view user, std::string_view password) {
  return Concat("Authorization: Basic ", ToBase64(Concat(user, ":", password)), "\r\n");
}

}  // namespace ombrelin
