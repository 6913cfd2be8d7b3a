// The e-mail address that an Autodiscover request asks about.
#pragma once

#include <string>

namespace ombrelin {

/// As the client sent it, and so to be trusted in no way.
struct RequestedAddress {
  std::string Address;
  std::string LocalPart;
  std::string Domain;
};

}  // namespace ombrelin
