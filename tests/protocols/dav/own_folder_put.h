// A PUT that jo of postoffice "po" makes to one of jo's own folders, as the handlers receive it after the login.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/strings.h"
#include "http/request_record.h"

namespace ombrelin {

/// `folder` is the resource that the login was granted; `headers` each end in CR LF.
inline MESSAGECOMMANDPACK OwnFolderPut(std::string_view uri, std::string_view folder, std::string body,
                                       std::string_view headers = {}) {
  MESSAGECOMMANDPACK command;
  command.Headers = Concat("PUT ", uri, " HTTP/1.1\r\n", headers, "\r\n");
  command.Body = std::move(body);
  command.ContentLength = static_cast<int64_t>(command.Body.size());
  command.Mailbox = command.TargetMailbox = "jo";
  command.Postoffice = "po";
  command.Resource = {
      .ResourceMailbox = "jo", .ResourcePostoffice = "po", .ResourceFolder = std::string(folder), .AccessLevel = "F"};
  return command;
}

}  // namespace ombrelin
