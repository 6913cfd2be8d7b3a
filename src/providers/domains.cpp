#include "providers/domains.h"

#include "providers/provider_set.h"

namespace ombrelin {

std::optional<SMTPDOMAINTYPE> SMTPDomainGet(std::string_view domain) {
  const auto provider = CurrentProviders()->Domains;
  return provider ? provider->SMTPDomainGet(domain) : std::nullopt;
}

}  // namespace ombrelin
