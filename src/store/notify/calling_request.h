// The little that activity tables and notices need to know of a request.
#pragma once

#include <cstdint>
#include <string>

namespace ombrelin {

/// The request on whose behalf a call is made. One without a postoffice is refused.
struct CallingRequest {
  std::string Postoffice{};
  int64_t ConnectionId = 0;
  int64_t NotifyConnection = 0;
};

}  // namespace ombrelin
