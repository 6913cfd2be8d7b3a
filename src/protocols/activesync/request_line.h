// The query of an ActiveSync URL, in its plain form ("Cmd=Sync&DeviceId=...") or its packed base64 form.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace ombrelin {

struct AS_RequestLine {
  /// Every argument under its name as written; of two with one name, the first.
  std::map<std::string, std::string, std::less<>> Arguments;
  std::string Command;
  std::string User;
  std::string DeviceId;
  std::string DeviceType;
  bool SaveInSent = false;

  // Only the base64 form has these.
  std::optional<double> ClientVersion;
  std::int32_t Locale = 1033;
  std::string PolicyKey;
  bool AcceptMultipart = false;
};

/// What the URI's query holds. Never fails: whatever is missing or cut short keeps its default.
AS_RequestLine CrackRequest(std::string_view uri);

}  // namespace ombrelin
